#include "content/CatalogSplitter.h"

#include <cstring>

namespace platform::content {

namespace {

// Walks the text; every step gives false (or null) at anything unexpected.
class Scanner {
public:
    explicit Scanner(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

    const char* Position() const { return _p; }
    bool AtEnd() const { return _p == _end; }
    char Peek() const { return _p < _end ? *_p : '\0'; }

    void SkipSpace() {
        while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t'))
            ++_p;
    }
    bool Take(char c) {
        SkipSpace();
        if (Peek() != c)
            return false;
        ++_p;
        return true;
    }

    // A key: a string without escapes, and its colon.
    std::optional<std::string_view> Key() {
        SkipSpace();
        if (Peek() != '"')
            return std::nullopt;
        const char* begin = _p + 1;
        const char* close = SkipString(_p);
        if (!close)
            return std::nullopt;
        const std::string_view key(begin, static_cast<std::size_t>(close - 1 - begin));
        _p = close;
        if (key.find('\\') != std::string_view::npos || !Take(':'))
            return std::nullopt;
        return key;
    }

    // One value, from its first character to its last.
    std::optional<std::string_view> Value() {
        SkipSpace();
        const char* begin = _p;
        const char* end = nullptr;
        if (_p == _end)
            return std::nullopt;
        if (*_p == '"')
            end = SkipString(_p);
        else if (*_p == '[' || *_p == '{')
            end = SkipNested(_p);
        else
            end = SkipScalar(_p);
        if (!end)
            return std::nullopt;
        _p = end;
        return std::string_view(begin, static_cast<std::size_t>(end - begin));
    }

private:
    // From an opening quote to just past its closing quote.
    const char* SkipString(const char* p) const {
        const char* q = p + 1;
        for (;;) {
            q = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(_end - q)));
            if (!q)
                return nullptr;
            const char* escapes = q;
            while (escapes > p + 1 && escapes[-1] == '\\')
                --escapes;
            if ((q - escapes) % 2 == 0)
                return q + 1;
            ++q;
        }
    }
    const char* SkipNested(const char* p) const {
        int depth = 0;
        while (p < _end) {
            const char c = *p;
            if (c == '"') {
                p = SkipString(p);
                if (!p)
                    return nullptr;
                continue;
            }
            if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (--depth == 0)
                    return p + 1;
            }
            ++p;
        }
        return nullptr;
    }
    const char* SkipScalar(const char* p) const {
        const char* begin = p;
        while (p < _end && std::strchr(",]} \n\r\t", *p) == nullptr)
            ++p;
        return p == begin ? nullptr : p;
    }

    const char* _p;
    const char* _end;
};

// The elements of the array that `value` is, in runs of about pieceBytes.
bool SplitArray(std::string_view value, std::size_t pieceBytes, CatalogSplitter::Member& member) {
    Scanner scanner(value.substr(1, value.size() - 2));
    scanner.SkipSpace();
    if (scanner.AtEnd())
        return true;
    CatalogSplitter::Run run;
    const char* runBegin = scanner.Position();
    for (;;) {
        if (!scanner.Value())
            return false;
        ++run.count;
        ++member.elementCount;
        const char* elementEnd = scanner.Position();
        const bool last = !scanner.Take(',');
        if (last || static_cast<std::size_t>(elementEnd - runBegin) >= pieceBytes) {
            run.elements = std::string_view(runBegin, static_cast<std::size_t>(elementEnd - runBegin));
            member.runs.push_back(run);
            run = {};
            scanner.SkipSpace();
            runBegin = scanner.Position();
        }
        if (last) {
            scanner.SkipSpace();
            return scanner.AtEnd();
        }
    }
}

}  // namespace

std::optional<std::vector<CatalogSplitter::Member>> CatalogSplitter::Split(std::string_view text,
                                                                           std::size_t pieceBytes) {
    Scanner scanner(text);
    if (!scanner.Take('{'))
        return std::nullopt;
    std::vector<Member> members;
    if (!scanner.Take('}')) {
        do {
            Member member;
            const auto key = scanner.Key();
            const auto value = key ? scanner.Value() : std::nullopt;
            if (!value)
                return std::nullopt;
            member.key = *key;
            if (value->front() == '[' && value->size() > pieceBytes) {
                if (!SplitArray(*value, pieceBytes, member))
                    return std::nullopt;
            } else {
                member.value = *value;
            }
            members.push_back(std::move(member));
        } while (scanner.Take(','));
        if (!scanner.Take('}'))
            return std::nullopt;
    }
    scanner.SkipSpace();
    if (!scanner.AtEnd())
        return std::nullopt;
    return members;
}

}  // namespace platform::content
