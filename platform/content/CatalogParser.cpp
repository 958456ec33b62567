#include "content/CatalogParser.h"
#include "content/PlainFileName.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "content/CatalogSplitter.h"

namespace platform::content {

namespace {

namespace dom = simdjson::dom;

constexpr std::uint64_t FormatVersion = 1;
constexpr std::string_view BundleSuffix = ".bundle";

// Thrown inside the parser only; becomes the result's error text.
struct CatalogError {
    std::string message;
};

[[noreturn, gnu::noinline]] void Fail(std::string message) {
    throw CatalogError{std::move(message)};
}

[[noreturn]] void FailJson(simdjson::error_code error) {
    Fail(fmt::format("not valid JSON: {}", simdjson::error_message(error)));
}

// Where a value lies, spelt out only for an error: "assets[3].dependencies[1]".
struct Where {
    static constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

    std::string_view section;
    std::size_t index = None;
    std::string_view member;
    std::size_t memberIndex = None;

    Where Member(std::string_view name) const { return {section, index, name, None}; }
    Where Element(std::size_t at) const {
        if (member.empty() && index == None)
            return {section, at, {}, None};
        return {section, index, member, at};
    }
    std::string ToString() const {
        std::string text(section);
        if (index != None)
            text += fmt::format("[{}]", index);
        if (!member.empty())
            text += fmt::format("{}{}", text.empty() ? "" : ".", member);
        if (memberIndex != None)
            text += fmt::format("[{}]", memberIndex);
        return text.empty() ? "catalog" : text;
    }
    static Where Section(std::string_view name) { return {name, None, {}, None}; }
};

// What a value is, for an error text.
std::string_view Describe(dom::element value) {
    switch (value.type()) {
        case dom::element_type::ARRAY:
            return "an array";
        case dom::element_type::OBJECT:
            return "an object";
        case dom::element_type::INT64:
        case dom::element_type::UINT64:
        case dom::element_type::DOUBLE:
            return "a number";
        case dom::element_type::STRING:
            return "a string";
        case dom::element_type::BOOL:
            return "a boolean";
        case dom::element_type::NULL_VALUE:
            return "null";
    }
    return "a value";
}

// The parse has checked the whole text: a value of another kind than expected
// is the only fault left. Out of line, and the checks below inline, so that a
// read that succeeds costs little more than the tape's own access.
[[noreturn, gnu::noinline]] void FailShape(const Where& where, std::string_view member,
                                           std::string_view expected, dom::element value) {
    const Where place = member.empty() ? where : where.Member(member);
    Fail(fmt::format("{}: expected {}, found {}", place.ToString(), expected, Describe(value)));
}
[[noreturn, gnu::noinline]] void FailEmpty(const Where& where, std::string_view member) {
    Fail(where.Member(member).ToString() + ": must not be empty");
}
[[noreturn, gnu::noinline]] void FailRange(const Where& where, std::string_view member,
                                           std::uint64_t number) {
    const Where place = member.empty() ? where : where.Member(member);
    Fail(fmt::format("{}: {} is out of range", place.ToString(), number));
}

// The value at `where`, or its member of that name: the place is spelt out only
// for an error.
[[gnu::always_inline]] inline dom::object AsObject(dom::element value, const Where& where) {
    dom::object object;
    if (value.get_object().get(object))
        FailShape(where, {}, "an object", value);
    return object;
}
[[gnu::always_inline]] inline dom::array AsArray(dom::element value, const Where& where,
                                                 std::string_view member = {}) {
    dom::array array;
    if (value.get_array().get(array))
        FailShape(where, member, "an array", value);
    return array;
}
[[gnu::always_inline]] inline std::string_view AsString(dom::element value, const Where& where,
                                                        std::string_view member) {
    std::string_view text;
    if (value.get_string().get(text))
        FailShape(where, member, "a string", value);
    return text;
}
[[gnu::always_inline]] inline std::string_view AsNonEmptyString(dom::element value, const Where& where,
                                                                std::string_view member) {
    const std::string_view text = AsString(value, where, member);
    if (text.empty())
        FailEmpty(where, member);
    return text;
}
[[gnu::always_inline]] inline std::uint64_t AsUnsigned(dom::element value, const Where& where,
                                                       std::string_view member = {}) {
    std::uint64_t number = 0;
    if (value.get_uint64().get(number))
        FailShape(where, member, "a non-negative integer", value);
    return number;
}
[[gnu::always_inline]] inline std::uint32_t AsIndex(dom::element value, const Where& where,
                                                    std::string_view member = {}) {
    const std::uint64_t number = AsUnsigned(value, where, member);
    if (number >= std::numeric_limits<std::uint32_t>::max())
        FailRange(where, member, number);
    return static_cast<std::uint32_t>(number);
}

// Calls visit(value, index) for each element, in order.
template <class Visit>
void ForEachElement(dom::array array, Visit&& visit) {
    std::size_t index = 0;
    for (dom::element value : array)
        visit(value, index++);
}

// Equal texts. Member and type names are short: up to 16 bytes they are
// compared in place (as two words from 4 bytes on), which beats a call to memcmp.
template <class Word>
Word Load(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}
template <class Word>
bool SameWords(const char* a, const char* b, std::size_t size) {
    return Load<Word>(a) == Load<Word>(b) &&
           Load<Word>(a + size - sizeof(Word)) == Load<Word>(b + size - sizeof(Word));
}
[[gnu::always_inline]] inline bool Same(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    if (size >= 8 && size <= 16)
        return SameWords<std::uint64_t>(a.data(), b.data(), size);
    if (size >= 4 && size < 8)
        return SameWords<std::uint32_t>(a.data(), b.data(), size);
    if (size > 16)
        return a == b;
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Copies a text of the catalog: most are short, and copying them as a few
// overlapping words from both ends beats a call to memcpy.
[[gnu::always_inline]] inline void CopyText(char* to, const char* from, std::size_t size) {
    if (size >= 16 && size <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + size - 16, from + size - 16, 16);
    } else if (size >= 8 && size < 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size > 32 && size <= 64) {
        std::memcpy(to, from, 32);
        std::memcpy(to + size - 32, from + size - 32, 32);
    } else {
        std::memcpy(to, from, size);
    }
}

bool IsContentHash(std::string_view hash) {
    return hash.size() == 64 && std::all_of(hash.begin(), hash.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Marks required and repeated members of one object.
class Members {
public:
    explicit Members(const Where& where) : _where(where) {}
    // -1 for a member that is not one of the names; fails on a repeated one.
    template <std::size_t N>
    [[gnu::always_inline]] int Which(std::string_view key, const std::array<std::string_view, N>& names) {
        // Members mostly come in the order of the names: the one after the last first.
        if (_next < N && Same(key, names[_next]))
            return Mark(_next++, key);
        for (std::size_t i = 0; i < N; ++i) {
            if (Same(key, names[i])) {
                _next = i + 1;
                return Mark(i, key);
            }
        }
        return -1;
    }
    void Require(int index, std::string_view name) const {
        if (!(_seen & (1u << index)))
            Fail(fmt::format("{}: member \"{}\" is missing", _where.ToString(), name));
    }

private:
    int Mark(std::size_t index, std::string_view key) {
        if (_seen & (1u << index))
            Fail(fmt::format("{}: member \"{}\" appears twice", _where.ToString(), key));
        _seen |= 1u << index;
        return static_cast<int>(index);
    }

    const Where& _where;
    unsigned _seen = 0;
    std::size_t _next = 0;
};

}  // namespace

class CatalogParser::Builder {
public:
    using Span = ResourceLocator::Span;

    // Every stored text is a part of the input, so the texts fit the text's
    // size and never move while the locator is built.
    Builder(std::size_t textSize, std::size_t pieceBytes)
        : _locator(new ResourceLocator()), _pieceBytes(pieceBytes), _texts(new char[textSize]) {}

    // The whole text in one document.
    std::shared_ptr<const ResourceLocator> Build(dom::element document) {
        for (const dom::key_value_pair member : AsObject(document, _top))
            Member(_members.Which(member.key, SectionNames), member.value);
        return Finish();
    }

    // The text in pieces as the splitter cuts them, each parsed on its own by
    // `parser` from `piece`, a buffer kept by the thread. None when the
    // splitter cannot cut the text.
    std::shared_ptr<const ResourceLocator> Build(CatalogSplitter& splitter, dom::parser& parser,
                                                 std::string& piece) {
        for (;;) {
            std::string_view key;
            const auto step = splitter.NextKey(key);
            if (step == CatalogSplitter::Step::End)
                return Finish();
            if (step == CatalogSplitter::Step::Unknown)
                return nullptr;
            const int section = _members.Which(key, SectionNames);
            if (section >= FirstSection && splitter.EnterArray()) {
                if (!ReadRuns(section, splitter, parser, piece))
                    return nullptr;
                continue;
            }
            const auto value = splitter.Value();
            if (!value)
                return nullptr;
            // One value, read as the only element of an array: a document that
            // is a lone scalar cannot be read as a value.
            ForEachElement(Iterate(parser, piece, *value),
                           [&](dom::element element, std::size_t) { Member(section, element); });
        }
    }

private:
    static constexpr std::array<std::string_view, 5> SectionNames = {"formatVersion", "locatorId", "bundles",
                                                                     "assets", "labels"};
    static constexpr int FirstSection = 2;

    // The elements as one array, into `array`; the parser's error if they are not.
    simdjson::error_code Parse(dom::parser& parser, std::string& piece, std::string_view elements,
                               dom::array& array) const {
        piece.clear();
        piece.reserve(elements.size() + 2 + CatalogParser::Padding);
        piece += '[';
        piece += elements;
        piece += ']';
        // Pieces run a little past the piece size: buffers sized for each in
        // turn would be allocated again and again.
        if (piece.size() > parser.capacity()) {
            if (auto error = parser.allocate(std::max(piece.size(), _pieceBytes + _pieceBytes / 4)))
                return error;
        }
        return parser.parse(piece.data(), piece.size(), false).get_array().get(array);
    }
    dom::array Iterate(dom::parser& parser, std::string& piece, std::string_view elements) const {
        dom::array array;
        if (auto error = Parse(parser, piece, elements, array))
            FailJson(error);
        return array;
    }

    // A section's elements in runs; false when the splitter cannot cut them.
    bool ReadRuns(int section, CatalogSplitter& splitter, dom::parser& parser, std::string& piece) {
        std::size_t base = 0;
        for (bool more = true; more;) {
            std::string_view run = splitter.Guess();
            dom::array array;
            // A wrong guess does not parse; the scan's run is the text's own.
            if (run.empty() || Parse(parser, piece, run, array)) {
                const auto scanned = splitter.Scan();
                if (!scanned)
                    return false;
                run = *scanned;
                array = Iterate(parser, piece, run);
            }
            const std::size_t remaining = splitter.Remaining();
            more = splitter.Take(run);
            // Before the first run is read: its count when it is the only one,
            // else as many for each run's bytes in the rest of the text.
            if (base == 0 && !run.empty())
                Reserve(section, more ? array.size() * remaining / run.size() : array.size());
            base += ReadElements(section, array, base);
        }
        return true;
    }

    void Member(int section, dom::element value) {
        const Where top;
        switch (section) {
            case 0: {
                const std::uint64_t version = AsUnsigned(value, top, "formatVersion");
                if (version != FormatVersion)
                    Fail(fmt::format("formatVersion: {} is not supported (only {})", version, FormatVersion));
                break;
            }
            case 1:
                _locator->_id = Store(AsNonEmptyString(value, top, "locatorId"));
                break;
            case 2:
            case 3:
            case 4: {
                const dom::array array = AsArray(value, Where::Section(SectionNames[section]));
                Reserve(section, array.size());
                ReadElements(section, array, 0);
                break;
            }
            default:
                break;
        }
    }

    void Reserve(int section, std::size_t count) {
        if (section == 2) {
            _locator->_bundles.reserve(count);
            _bundleNames.reserve(count);
        } else if (section == 3) {
            _locator->_assets.reserve(count);
            _keyHashes.reserve(count);
        } else {
            _labels.reserve(count);
        }
    }

    // The elements of a section, the first of them at position `base`; how many.
    std::size_t ReadElements(int section, dom::array array, std::size_t base) {
        std::size_t index = base;
        for (const dom::element value : array) {
            if (section == 2)
                ReadBundle(value, index);
            else if (section == 3)
                ReadAsset(value, index);
            else
                ReadLabel(value, index);
            ++index;
        }
        return index - base;
    }

    std::shared_ptr<const ResourceLocator> Finish() {
        for (int i = 0; i < FirstSection + 2; ++i)
            _members.Require(i, SectionNames[i]);
        CheckIndices();
        BuildKeyIndex();
        // Texts and sections were sized for the whole text or from estimates:
        // keep only what they hold. The key hashes and the texts' buffer go
        // first, so that the copies do not add to the peak.
        std::vector<std::uint64_t>().swap(_keyHashes);
        _locator->_pool.assign(_texts.get(), _textsSize);
        _texts.reset();
        _locator->_bundles.shrink_to_fit();
        _locator->_assets.shrink_to_fit();
        _locator->_dependencies.shrink_to_fit();
        return std::move(_locator);
    }

    struct Label {
        Span key;
        std::uint32_t assetsBegin = 0;
        std::uint32_t assetCount = 0;
    };

    Span Store(std::string_view text) {
        const Span span{static_cast<std::uint32_t>(_textsSize), static_cast<std::uint32_t>(text.size())};
        CopyText(_texts.get() + _textsSize, text.data(), text.size());
        _textsSize += text.size();
        return span;
    }
    std::string_view Text(Span span) const { return {_texts.get() + span.offset, span.length}; }
    // An asset's name is most often the end of its key (read before it): then
    // it is stored once.
    Span StoreName(Span key, std::string_view name) {
        if (key.length >= name.size() && Same(Text(key).substr(key.length - name.size()), name))
            return {key.offset + key.length - static_cast<std::uint32_t>(name.size()),
                    static_cast<std::uint32_t>(name.size())};
        return Store(name);
    }

    // Any earlier bundle with this name; the pool never moves while it fills, so
    // its views stay valid.
    bool NamesAnotherBundle(std::string_view name) { return !_bundleNames.insert(name).second; }

    void ReadBundle(dom::element element, std::size_t index) {
        static constexpr std::array<std::string_view, 4> names = {"name", "internalId", "size", "hash"};
        const Where where = Where::Section("bundles").Element(index);
        // Filled where it lies: a copy read back in wider words than it was
        // written in would stall on the stores.
        ResourceLocator::Bundle& bundle = _locator->_bundles.emplace_back();
        Members members(where);
        for (const dom::key_value_pair member : AsObject(element, where)) {
            const dom::element value = member.value;
            switch (members.Which(member.key, names)) {
                case 0: {
                    const std::string_view name = AsString(value, where, "name");
                    if (!IsPlainFileName(name))
                        Fail(fmt::format("{}: \"{}\" is not a plain file name",
                                         where.Member("name").ToString(), name));
                    bundle.name = Store(name);
                    if (NamesAnotherBundle(Text(bundle.name)))
                        Fail(fmt::format("{}: \"{}\" names another bundle too",
                                         where.Member("name").ToString(), name));
                    break;
                }
                case 1: {
                    const std::string_view id = AsString(value, where, "internalId");
                    if (!id.ends_with(BundleSuffix))
                        Fail(fmt::format("{}: \"{}\" does not end with \"{}\"",
                                         where.Member("internalId").ToString(), id, BundleSuffix));
                    bundle.internalId = Store(id);
                    break;
                }
                case 2:
                    bundle.size = AsUnsigned(value, where, "size");
                    break;
                case 3: {
                    const std::string_view hash = AsString(value, where, "hash");
                    if (!IsContentHash(hash))
                        Fail(fmt::format("{}: \"{}\" is not a lowercase hex SHA-256",
                                         where.Member("hash").ToString(), hash));
                    bundle.hash = Store(hash);
                    break;
                }
                default:
                    break;
            }
        }
        for (int i = 0; i < 4; ++i)
            members.Require(i, names[i]);
    }

    void ReadAsset(dom::element element, std::size_t index) {
        static constexpr std::array<std::string_view, 5> names = {"key", "type", "name", "bundle",
                                                                  "dependencies"};
        const Where where = Where::Section("assets").Element(index);
        ResourceLocator::Asset& asset = _locator->_assets.emplace_back();
        Members members(where);
        for (const dom::key_value_pair member : AsObject(element, where)) {
            const dom::element value = member.value;
            switch (members.Which(member.key, names)) {
                case 0: {
                    const std::string_view key = AsNonEmptyString(value, where, "key");
                    asset.key = Store(key);
                    _keyHashes.push_back(ResourceLocator::KeyHash(key));
                    break;
                }
                case 1:
                    if (!value.is_null())
                        asset.type = TypeIndex(AsNonEmptyString(value, where, "type"));
                    break;
                case 2:
                    asset.name = StoreName(asset.key, AsNonEmptyString(value, where, "name"));
                    break;
                case 3:
                    asset.bundle = AsIndex(value, where, "bundle");
                    break;
                case 4: {
                    const Where dependencies = where.Member("dependencies");
                    const dom::array array = AsArray(value, dependencies);
                    asset.dependenciesBegin = static_cast<std::uint32_t>(_locator->_dependencies.size());
                    std::uint32_t count = 0;
                    ForEachElement(array, [&](dom::element dependency, std::size_t d) {
                        _locator->_dependencies.push_back(AsIndex(dependency, dependencies.Element(d)));
                        ++count;
                    });
                    asset.dependencyCount = count;
                    break;
                }
                default:
                    break;
            }
        }
        members.Require(0, "key");
        members.Require(2, "name");
        members.Require(3, "bundle");
    }

    void ReadLabel(dom::element element, std::size_t index) {
        static constexpr std::array<std::string_view, 2> names = {"key", "assets"};
        const Where where = Where::Section("labels").Element(index);
        Label& label = _labels.emplace_back();
        Members members(where);
        for (const dom::key_value_pair member : AsObject(element, where)) {
            const dom::element value = member.value;
            switch (members.Which(member.key, names)) {
                case 0:
                    label.key = Store(AsNonEmptyString(value, where, "key"));
                    break;
                case 1: {
                    const Where assets = where.Member("assets");
                    const dom::array array = AsArray(value, assets);
                    label.assetsBegin = static_cast<std::uint32_t>(_labelAssets.size());
                    std::uint32_t count = 0;
                    ForEachElement(array, [&](dom::element asset, std::size_t a) {
                        _labelAssets.push_back(AsIndex(asset, assets.Element(a)));
                        ++count;
                    });
                    label.assetCount = count;
                    break;
                }
                default:
                    break;
            }
        }
        for (int i = 0; i < 2; ++i)
            members.Require(i, names[i]);
    }

    // Assets mostly share a type with the one before.
    std::uint32_t TypeIndex(std::string_view type) {
        if (!_lastTypeText.empty() && Same(_lastTypeText, type))
            return _lastType;
        auto& types = _locator->_typeNames;
        _lastType = 0;
        while (_lastType < types.size() && Text(types[_lastType]) != type)
            ++_lastType;
        if (_lastType == types.size())
            types.push_back(Store(type));
        _lastTypeText = Text(types[_lastType]);
        return _lastType;
    }

    // Sections may come in any order, so indices are checked once all are read.
    void CheckIndices() const {
        const std::size_t bundles = _locator->_bundles.size();
        const auto& assets = _locator->_assets;
        for (std::size_t i = 0; i < assets.size(); ++i) {
            if (assets[i].bundle >= bundles)
                Fail(fmt::format("assets[{}].bundle: {} is not a bundle index", i, assets[i].bundle));
            for (std::uint32_t d = 0; d < assets[i].dependencyCount; ++d) {
                const std::uint32_t bundle = _locator->_dependencies[assets[i].dependenciesBegin + d];
                if (bundle >= bundles)
                    Fail(fmt::format("assets[{}].dependencies[{}]: {} is not a bundle index", i, d, bundle));
            }
        }
        for (std::size_t l = 0; l < _labels.size(); ++l) {
            for (std::uint32_t a = 0; a < _labels[l].assetCount; ++a) {
                const std::uint32_t asset = _labelAssets[_labels[l].assetsBegin + a];
                if (asset >= assets.size())
                    Fail(fmt::format("labels[{}].assets[{}]: {} is not an asset index", l, a, asset));
            }
        }
    }

    // The key's position, after the keys before it; a key not seen yet is added.
    std::uint32_t InsertKey(Span key) { return InsertKey(key, ResourceLocator::KeyHash(Text(key))); }
    std::uint32_t InsertKey(Span key, std::uint64_t hash) {
        const auto [at, found] = Probe(Text(key), hash);
        if (found)
            return at;
        const auto index = static_cast<std::uint32_t>(_locator->KeyCount());
        _locator->_keys.push_back(key);
        _locator->_keyTable[at] = ResourceLocator::KeyEntry(hash, index);
        return index;
    }
    // The key's position and true when it is in the table, else its free slot.
    std::pair<std::uint32_t, bool> Probe(std::string_view text, std::uint64_t hash) const {
        const auto& table = _locator->_keyTable;
        const std::size_t mask = table.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint64_t entry = table[slot];
            if (entry == 0)
                return {static_cast<std::uint32_t>(slot), false};
            const auto index = static_cast<std::uint32_t>(entry) - 1;
            if (ResourceLocator::SameHash(entry, hash) && Text(_locator->KeySpan(index)) == text)
                return {index, true};
        }
    }

    // Each asset's key as its own: false at the first that repeats one before
    // it. The table outgrows the caches of large catalogs: each key's first
    // slot is fetched a few keys ahead.
    bool InsertOwnKeys() {
        constexpr std::size_t Ahead = 8;
        const auto& assets = _locator->_assets;
        const std::size_t mask = _locator->_keyTable.size() - 1;
        const auto fetch = [&](std::size_t i) {
            __builtin_prefetch(&_locator->_keyTable[_keyHashes[i] & mask]);
        };
        for (std::size_t i = 0; i < std::min(Ahead, assets.size()); ++i)
            fetch(i);
        for (std::size_t i = 0; i < assets.size(); ++i) {
            const std::uint64_t hash = _keyHashes[i];
            if (i + Ahead < assets.size())
                fetch(i + Ahead);
            const auto probe = Probe(Text(assets[i].key), hash);
            if (probe.second)
                return false;
            _locator->_keyTable[probe.first] = ResourceLocator::KeyEntry(hash, static_cast<std::uint32_t>(i));
            _locator->_ownKeys = static_cast<std::uint32_t>(i + 1);
        }
        return true;
    }

    // After the assets' own keys, every label a key of its own; false when one
    // is not.
    bool IndexLabelKeys() {
        auto& begin = _locator->_keyAssetsBegin;
        auto& keyAssets = _locator->_keyAssets;
        begin.assign(1, 0);
        keyAssets.reserve(_labelAssets.size());
        for (const Label& label : _labels) {
            const std::size_t keyCount = _locator->KeyCount();
            InsertKey(label.key);
            if (_locator->KeyCount() == keyCount)
                return false;
            const auto from = _labelAssets.begin() + label.assetsBegin;
            const auto first = keyAssets.insert(keyAssets.end(), from, from + label.assetCount);
            if (!std::is_sorted(first, keyAssets.end()))
                std::sort(first, keyAssets.end());
            keyAssets.erase(std::unique(first, keyAssets.end()), keyAssets.end());
            begin.push_back(static_cast<std::uint32_t>(keyAssets.size()));
        }
        return true;
    }

    // Keys in order (assets first, then labels), each once, and for each key its
    // assets in catalog order, each once.
    void BuildKeyIndex() {
        const auto& assets = _locator->_assets;
        const std::size_t keyLimit = assets.size() + _labels.size();
        auto& table = _locator->_keyTable;
        table.assign(std::bit_ceil(std::max<std::size_t>(2, 2 * keyLimit)), 0);
        _locator->_keys.reserve(_labels.size());
        if (InsertOwnKeys() && IndexLabelKeys())
            return;

        // Keys repeat: every key is indexed anew, with its assets.
        std::fill(table.begin(), table.end(), 0);
        _locator->_ownKeys = 0;
        _locator->_keys.clear();
        _locator->_keys.reserve(keyLimit);
        auto& begin = _locator->_keyAssetsBegin;
        auto& keyAssets = _locator->_keyAssets;
        keyAssets.clear();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // (key, asset)
        pairs.reserve(assets.size() + _labelAssets.size());
        for (std::uint32_t i = 0; i < assets.size(); ++i)
            pairs.emplace_back(InsertKey(assets[i].key), i);
        for (const Label& label : _labels) {
            const std::uint32_t key = InsertKey(label.key);
            for (std::uint32_t a = 0; a < label.assetCount; ++a)
                pairs.emplace_back(key, _labelAssets[label.assetsBegin + a]);
        }

        const std::size_t keyCount = _locator->_keys.size();
        begin.assign(keyCount + 1, 0);
        for (const auto& pair : pairs)
            ++begin[pair.first + 1];
        for (std::size_t k = 0; k < keyCount; ++k)
            begin[k + 1] += begin[k];
        keyAssets.resize(pairs.size());
        std::vector<std::uint32_t> next(begin.begin(), begin.end() - 1);
        for (const auto& pair : pairs)
            keyAssets[next[pair.first]++] = pair.second;

        // Labels may repeat an asset or name it under its own key: drop the repeats.
        std::uint32_t write = 0;
        for (std::size_t k = 0; k < keyCount; ++k) {
            const auto first = keyAssets.begin() + begin[k];
            const auto last = keyAssets.begin() + begin[k + 1];
            if (last - first > 1)
                std::sort(first, last);
            begin[k] = write;
            for (auto it = first; it != last; ++it) {
                if (it != first && *it == *(it - 1))
                    continue;
                keyAssets[write++] = *it;
            }
        }
        begin[keyCount] = write;
        keyAssets.resize(write);
    }

    std::unique_ptr<ResourceLocator> _locator;
    const std::size_t _pieceBytes;
    // The locator's texts until it is finished.
    std::unique_ptr<char[]> _texts;
    std::size_t _textsSize = 0;
    const Where _top;
    Members _members{_top};
    std::unordered_set<std::string_view> _bundleNames;
    std::vector<Label> _labels;
    std::vector<std::uint32_t> _labelAssets;
    // Each asset's key hash, taken while its text is at hand.
    std::vector<std::uint64_t> _keyHashes;
    std::uint32_t _lastType = 0;
    std::string_view _lastTypeText;
};

const std::size_t CatalogParser::Padding = simdjson::SIMDJSON_PADDING;

const std::size_t CatalogParser::PieceBytes = 128 * 1024;

CatalogParser::Result CatalogParser::Parse(const std::string& text) {
    return Parse(text, PieceBytes);
}

CatalogParser::Result CatalogParser::Parse(const std::string& text, std::size_t pieceBytes) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        return {nullptr, fmt::format("the catalog is too large ({} bytes)", text.size())};
    const auto parseWhole = [&text, pieceBytes](dom::parser& parser) -> Result {
        std::optional<simdjson::padded_string> copy;
        if (text.capacity() - text.size() < Padding)
            copy.emplace(text);
        dom::element document;
        if (auto error =
                (copy ? parser.parse(*copy) : parser.parse(text.data(), text.size(), false)).get(document))
            return {nullptr, fmt::format("not valid JSON: {}", simdjson::error_message(error))};
        Builder builder(text.size(), pieceBytes);
        return {builder.Build(document), {}};
    };
    // Kept by the thread, at the size of a piece: later loads reuse them.
    thread_local dom::parser parser;
    thread_local std::string piece;
    try {
        if (text.size() <= pieceBytes)
            return parseWhole(parser);
        CatalogSplitter splitter(text, pieceBytes);
        if (auto locator = Builder(text.size(), pieceBytes).Build(splitter, parser, piece))
            return {std::move(locator), {}};
        // Malformed: read whole to name the fault, with buffers that go with it.
        dom::parser whole;
        return parseWhole(whole);
    } catch (const CatalogError& error) {
        return {nullptr, error.message};
    }
}

}  // namespace platform::content
