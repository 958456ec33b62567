/*
 * Walks a catalog text by an offset that a successful step moves forward and a failed step leaves
 * where it was. NextKey gives a member, then EnterArray is tried, and when it declines, Value
 * takes the member whole. Inside an array, the caller gets a run from Guess or Scan, which do not
 * move the walk, and passes it to Take until that gives false; NextKey then goes on behind the
 * array. Keys, values and runs are views into the text, so the text must outlive them.
 */
#include "content/CatalogSplitter.h"

#include <algorithm>
#include <cstring>

namespace platform::content {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Walks the text; every step gives false (or null) at anything unexpected.
class Scanner {
public:
    Scanner(std::string_view text, std::size_t at) : _p(text.data() + at), _end(text.data() + text.size()) {}

    const char* Position() const { return _p; }
    bool AtEnd() const { return _p == _end; }
    // Gives '\0' at the end, so that a comparison with a structural character fails there without
    // a bounds check of its own.
    char Peek() const { return _p < _end ? *_p : '\0'; }

    void SkipSpace() {
        while (_p < _end && IsSpace(*_p))
            ++_p;
    }
    // White space is skipped even when the character then differs, so a failed Take can be
    // followed by a try for another character.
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
        // SkipString stops past the closing quote, so close - 1 is that quote: for "ab" the view
        // holds the 2 characters between begin and it.
        const std::string_view key(begin, static_cast<std::size_t>(close - 1 - begin));
        _p = close;
        // The key is handed out as raw text, so one with an escape would not equal its decoded
        // name; it is refused instead.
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
            // A quote closes the string only after an even number of backslashes: in \" the single
            // one escapes the quote, while in \\" the two form an escaped backslash and the quote
            // closes. The count stops at the string's first character, so it never takes in text
            // before the opening quote.
            const char* escapes = q;
            while (escapes > p + 1 && escapes[-1] == '\\')
                --escapes;
            if ((q - escapes) % 2 == 0)
                return q + 1;
            ++q;
        }
    }
    const char* SkipNested(const char* p) const {
        // One depth serves both kinds of bracket, so "[1}" passes as a value here and is left for
        // the parser to refuse. Strings are skipped whole, because brackets inside them must not
        // count.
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
        // strchr also finds the terminator of its list, so a null character in the text ends a
        // scalar too. A value that begins with a delimiter, as in "[,", is empty and gives null.
        while (p < _end && std::strchr(",]} \n\r\t", *p) == nullptr)
            ++p;
        return p == begin ? nullptr : p;
    }

    const char* _p;
    const char* _end;
};

// The element's last character when it is a "}" and the next besides white
// space is at `at`.
std::optional<std::size_t> ObjectEndBefore(std::string_view text, std::size_t begin, std::size_t at) {
    // The offset given is one past the brace. With begin 0 and the comma of {"a":1} , at 8, the
    // space moves it to 7, and the 7 characters before it are the object.
    while (at > begin && IsSpace(text[at - 1]))
        --at;
    if (at == begin || text[at - 1] != '}')
        return std::nullopt;
    return at;
}

}  // namespace

CatalogSplitter::CatalogSplitter(std::string_view text, std::size_t pieceBytes)
    : _text(text), _pieceBytes(pieceBytes) {}

CatalogSplitter::Step CatalogSplitter::NextKey(std::string_view& key) {
    Scanner scanner(_text, _at);
    // Offset 0 means that the walk has not begun: reading the first key moves past the opening
    // brace, and later calls expect a comma instead.
    const bool first = _at == 0;
    if (first && !scanner.Take('{'))
        return Step::Unknown;
    // The closing brace is tried before the comma, so {} ends at once, while in {"a":1,} the comma
    // is taken and the missing key gives Unknown.
    if (scanner.Take('}')) {
        scanner.SkipSpace();
        return scanner.AtEnd() ? Step::End : Step::Unknown;
    }
    if (!first && !scanner.Take(','))
        return Step::Unknown;
    const auto read = scanner.Key();
    if (!read)
        return Step::Unknown;
    key = *read;
    _at = Offset(scanner.Position());
    return Step::Member;
}

bool CatalogSplitter::EnterArray() {
    Scanner scanner(_text, _at);
    if (!scanner.Take('['))
        return false;
    _at = Offset(scanner.Position());
    // No comma has been passed in this array yet, so an immediate "]" is a valid empty array.
    _afterComma = false;
    return true;
}

std::optional<std::string_view> CatalogSplitter::Value() {
    Scanner scanner(_text, _at);
    const auto value = scanner.Value();
    if (value)
        _at = Offset(scanner.Position());
    return value;
}

std::string_view CatalogSplitter::Guess() const {
    const std::size_t limit = std::min(_text.size(), _at + _pieceBytes);
    // The chunk starts at the text's beginning, not at the walk, so positions found in it are
    // offsets into the whole text.
    const std::string_view chunk = _text.substr(0, limit);
    // The array's end, when it is near.
    for (std::size_t close = chunk.find(']', _at); close != std::string_view::npos;
         close = chunk.find(']', close + 1)) {
        if (const auto end = ObjectEndBefore(_text, _at, close))
            return _text.substr(_at, *end - _at);
    }
    // Else as many elements as fit.
    for (std::size_t comma = chunk.rfind(','); comma != std::string_view::npos && comma > _at;
         comma = chunk.rfind(',', comma - 1)) {
        if (const auto end = ObjectEndBefore(_text, _at, comma))
            return _text.substr(_at, *end - _at);
    }
    // An array of plain numbers ends here as well, so an empty guess alone does not prove that the
    // array is over.
    return {};
}

std::optional<std::string_view> CatalogSplitter::Scan() const {
    Scanner scanner(_text, _at);
    scanner.SkipSpace();
    const char* begin = scanner.Position();
    if (scanner.Peek() == ']')
        return _afterComma ? std::nullopt : std::optional<std::string_view>(std::string_view(begin, 0));
    for (;;) {
        if (!scanner.Value())
            return std::nullopt;
        const char* end = scanner.Position();
        const std::string_view run(begin, static_cast<std::size_t>(end - begin));
        scanner.SkipSpace();
        // The size is tested only after a whole element, so an element larger than a piece still
        // comes whole. With a piece size of 10, "abcd","efgh","ijkl" gives a run of 13 characters:
        // the first element has 6, too few, and the second completes it.
        if (scanner.Peek() == ']' || (scanner.Peek() == ',' && run.size() >= _pieceBytes))
            return run;
        if (!scanner.Take(','))
            return std::nullopt;
    }
}

bool CatalogSplitter::Take(std::string_view run) {
    // The run must be a view into this text, since its end is turned into an offset by pointer
    // subtraction. An empty run may have no pointer at all, so the walk then stays where it is.
    if (!run.empty())
        _at = Offset(run.data() + run.size());
    Scanner scanner(_text, _at);
    _afterComma = scanner.Take(',');
    if (!_afterComma)
        scanner.Take(']');
    _at = Offset(scanner.Position());
    return _afterComma;
}

std::size_t CatalogSplitter::Offset(const char* position) const {
    return static_cast<std::size_t>(position - _text.data());
}

}  // namespace platform::content
