#include "content/CatalogParser.h"
#include "content/PlainFileName.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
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

namespace ondemand = simdjson::ondemand;

constexpr std::uint64_t FormatVersion = 1;
constexpr std::string_view BundleSuffix = ".bundle";

// Thrown inside the parser only; becomes the result's error text.
struct CatalogError {
    std::string message;
};

[[noreturn]] void Fail(std::string message) {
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

// What a value is, for an error text. The value is a document or a value.
template <class Value>
std::string_view Describe(Value& value) {
    ondemand::json_type type;
    if (auto error = value.type().get(type))
        FailJson(error);
    switch (type) {
        case ondemand::json_type::array:
            return "an array";
        case ondemand::json_type::object:
            return "an object";
        case ondemand::json_type::number:
            return "a number";
        case ondemand::json_type::string:
            return "a string";
        case ondemand::json_type::boolean:
            return "a boolean";
        case ondemand::json_type::null:
            return "null";
    }
    return "a value";
}

// A value of another kind than expected names what it is; any other error is
// broken JSON.
template <class Value>
[[noreturn]] void FailShape(simdjson::error_code error, const Where& where, std::string_view expected,
                            Value& value) {
    if (error != simdjson::INCORRECT_TYPE && error != simdjson::NUMBER_ERROR &&
        error != simdjson::NUMBER_OUT_OF_RANGE)
        FailJson(error);
    Fail(fmt::format("{}: expected {}, found {}", where.ToString(), expected, Describe(value)));
}

template <class Value>
ondemand::object AsObject(Value& value, const Where& where) {
    ondemand::object object;
    if (auto error = value.get_object().get(object))
        FailShape(error, where, "an object", value);
    return object;
}
ondemand::array AsArray(ondemand::value& value, const Where& where) {
    ondemand::array array;
    if (auto error = value.get_array().get(array))
        FailShape(error, where, "an array", value);
    return array;
}
// Most texts hold no escape: those are read where they lie, without the
// parser's unescaping copy. Stage 1 has already checked that every string is
// closed, valid UTF-8 and free of control characters.
std::optional<std::string_view> PlainString(std::string_view token) {
    if (token.empty() || token.front() != '"')
        return std::nullopt;
    const std::size_t close = token.rfind('"');
    if (close == 0)
        return std::nullopt;
    const std::string_view text = token.substr(1, close - 1);
    if (text.find('\\') != std::string_view::npos)
        return std::nullopt;
    return text;
}
std::string_view AsString(ondemand::value& value, const Where& where) {
    if (auto plain = PlainString(value.raw_json_token()))
        return *plain;
    std::string_view text;
    if (auto error = value.get_string().get(text))
        FailShape(error, where, "a string", value);
    return text;
}
std::string_view AsNonEmptyString(ondemand::value& value, const Where& where) {
    const std::string_view text = AsString(value, where);
    if (text.empty())
        Fail(where.ToString() + ": must not be empty");
    return text;
}
std::uint64_t AsUnsigned(ondemand::value& value, const Where& where) {
    std::uint64_t number = 0;
    if (auto error = value.get_uint64().get(number))
        FailShape(error, where, "a non-negative integer", value);
    return number;
}
std::uint32_t AsIndex(ondemand::value& value, const Where& where) {
    const std::uint64_t number = AsUnsigned(value, where);
    if (number >= std::numeric_limits<std::uint32_t>::max())
        Fail(fmt::format("{}: {} is out of range", where.ToString(), number));
    return static_cast<std::uint32_t>(number);
}
// The number of elements, so that what they fill is allocated once.
std::size_t Count(ondemand::array& array) {
    std::size_t count = 0;
    if (auto error = array.count_elements().get(count))
        FailJson(error);
    return count;
}

// Calls visit(value, index) for each element, in order.
template <class Visit>
void ForEachElement(ondemand::array& array, Visit&& visit) {
    std::size_t index = 0;
    for (auto element : array) {
        ondemand::value value;
        if (auto error = std::move(element).get(value))
            FailJson(error);
        visit(value, index++);
    }
}

// A member's key, read in place unless it holds an escape.
std::string_view Key(ondemand::field& field) {
    const char* raw = field.key().raw();
    std::size_t length = 0;
    while (raw[length] != '"' && raw[length] != '\\')
        ++length;
    if (raw[length] == '"')
        return {raw, length};
    std::string_view key;
    if (auto error = field.unescaped_key().get(key))
        FailJson(error);
    return key;
}

// Calls visit(key, value) for each member, in order.
template <class Visit>
void ForEachMember(ondemand::object& object, Visit&& visit) {
    for (auto member : object) {
        ondemand::field field;
        if (auto error = std::move(member).get(field))
            FailJson(error);
        visit(Key(field), field.value());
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
    // False for a member that is not one of the names; fails on a repeated one.
    template <std::size_t N>
    int Which(std::string_view key, const std::array<std::string_view, N>& names) {
        for (std::size_t i = 0; i < N; ++i) {
            // The first letters tell the members apart, so most misses skip the full compare.
            if (key.size() != names[i].size() || key.front() != names[i].front() || key != names[i])
                continue;
            if (_seen & (1u << i))
                Fail(fmt::format("{}: member \"{}\" appears twice", _where.ToString(), key));
            _seen |= 1u << i;
            return static_cast<int>(i);
        }
        return -1;
    }
    void Require(int index, std::string_view name) const {
        if (!(_seen & (1u << index)))
            Fail(fmt::format("{}: member \"{}\" is missing", _where.ToString(), name));
    }

private:
    Where _where;
    unsigned _seen = 0;
};

}  // namespace

class CatalogParser::Builder {
public:
    using Span = ResourceLocator::Span;

    explicit Builder(std::size_t textSize) : _locator(new ResourceLocator()) {
        // Every stored text is a part of the input, so the pool never moves.
        _locator->_pool.reserve(textSize);
    }

    // The whole text in one document.
    std::shared_ptr<const ResourceLocator> Build(ondemand::document& document) {
        ondemand::object root = AsObject(document, Where());
        ForEachMember(root, [&](std::string_view key, ondemand::value value) { Member(key, value); });
        // Past the last token the document has no location.
        if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
            FailJson(simdjson::TRAILING_CONTENT);
        return Finish();
    }

    // The text in pieces, each parsed on its own into `piece`, a buffer kept
    // by the thread.
    std::shared_ptr<const ResourceLocator> Build(const std::vector<CatalogSplitter::Member>& split,
                                                 ondemand::parser& parser, std::string& piece) {
        for (const auto& member : split) {
            if (!member.value.empty()) {
                // One value, read as the only element of an array: a document
                // that is a lone scalar cannot be read as a value.
                ondemand::document document = Iterate(parser, piece, member.value);
                ondemand::array array = PieceArray(document);
                ForEachElement(array,
                               [&](ondemand::value& value, std::size_t) { Member(member.key, value); });
                continue;
            }
            const int section = _members.Which(member.key, SectionNames);
            if (section < FirstSection)
                continue;
            Reserve(section, member.elementCount);
            std::size_t base = 0;
            for (const auto& run : member.runs) {
                ondemand::document document = Iterate(parser, piece, run.elements);
                ondemand::array array = PieceArray(document);
                ReadElements(section, array, base);
                base += run.count;
            }
        }
        return Finish();
    }

private:
    static constexpr std::array<std::string_view, 5> SectionNames = {"formatVersion", "locatorId", "bundles",
                                                                     "assets", "labels"};
    static constexpr int FirstSection = 2;

    static ondemand::document Iterate(ondemand::parser& parser, std::string& piece,
                                      std::string_view elements) {
        piece.clear();
        piece.reserve(elements.size() + 2 + CatalogParser::Padding);
        piece += '[';
        piece += elements;
        piece += ']';
        ondemand::document document;
        if (auto error =
                parser.iterate(simdjson::padded_string_view(piece.data(), piece.size(), piece.capacity()))
                    .get(document))
            FailJson(error);
        return document;
    }
    static ondemand::array PieceArray(ondemand::document& document) {
        ondemand::array array;
        if (auto error = document.get_array().get(array))
            FailJson(error);
        return array;
    }

    void Member(std::string_view key, ondemand::value& value) {
        const Where top;
        const int section = _members.Which(key, SectionNames);
        switch (section) {
            case 0: {
                const std::uint64_t version = AsUnsigned(value, top.Member("formatVersion"));
                if (version != FormatVersion)
                    Fail(fmt::format("formatVersion: {} is not supported (only {})", version, FormatVersion));
                break;
            }
            case 1:
                _locator->_id = Store(AsNonEmptyString(value, top.Member("locatorId")));
                break;
            case 2:
            case 3:
            case 4: {
                ondemand::array array = AsArray(value, Where::Section(SectionNames[section]));
                Reserve(section, Count(array));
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
        } else {
            _labels.reserve(count);
        }
    }

    // The elements of a section, the first of them at position `base`.
    void ReadElements(int section, ondemand::array& array, std::size_t base) {
        ForEachElement(array, [&](ondemand::value& value, std::size_t index) {
            if (section == 2)
                ReadBundle(value, base + index);
            else if (section == 3)
                ReadAsset(value, base + index);
            else
                ReadLabel(value, base + index);
        });
    }

    std::shared_ptr<const ResourceLocator> Finish() {
        for (int i = 0; i < FirstSection + 2; ++i)
            _members.Require(i, SectionNames[i]);
        CheckIndices();
        BuildKeyIndex();
        // The pool was sized for the whole text; keep only what it holds.
        _locator->_pool.shrink_to_fit();
        return std::move(_locator);
    }

    struct Label {
        Span key;
        std::uint32_t assetsBegin = 0;
        std::uint32_t assetCount = 0;
    };

    Span Store(std::string_view text) {
        Span span{static_cast<std::uint32_t>(_locator->_pool.size()),
                  static_cast<std::uint32_t>(text.size())};
        _locator->_pool.append(text);
        return span;
    }
    std::string_view Text(Span span) const { return _locator->Text(span); }

    // Any earlier bundle with this name; the pool never moves while it fills, so
    // its views stay valid.
    bool NamesAnotherBundle(std::string_view name) { return !_bundleNames.insert(name).second; }

    void ReadBundle(ondemand::value& element, std::size_t index) {
        static constexpr std::array<std::string_view, 4> names = {"name", "internalId", "size", "hash"};
        const Where where = Where::Section("bundles").Element(index);
        ResourceLocator::Bundle bundle;
        Members members(where);
        ondemand::object object = AsObject(element, where);
        ForEachMember(object, [&](std::string_view key, ondemand::value value) {
            switch (members.Which(key, names)) {
                case 0: {
                    const std::string_view name = AsString(value, where.Member("name"));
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
                    const std::string_view id = AsString(value, where.Member("internalId"));
                    if (!id.ends_with(BundleSuffix))
                        Fail(fmt::format("{}: \"{}\" does not end with \"{}\"",
                                         where.Member("internalId").ToString(), id, BundleSuffix));
                    bundle.internalId = Store(id);
                    break;
                }
                case 2:
                    bundle.size = AsUnsigned(value, where.Member("size"));
                    break;
                case 3: {
                    const std::string_view hash = AsString(value, where.Member("hash"));
                    if (!IsContentHash(hash))
                        Fail(fmt::format("{}: \"{}\" is not a lowercase hex SHA-256",
                                         where.Member("hash").ToString(), hash));
                    bundle.hash = Store(hash);
                    break;
                }
                default:
                    break;
            }
        });
        for (int i = 0; i < 4; ++i)
            members.Require(i, names[i]);
        _locator->_bundles.push_back(bundle);
    }

    void ReadAsset(ondemand::value& element, std::size_t index) {
        static constexpr std::array<std::string_view, 5> names = {"key", "type", "name", "bundle",
                                                                  "dependencies"};
        const Where where = Where::Section("assets").Element(index);
        ResourceLocator::Asset asset;
        Members members(where);
        ondemand::object object = AsObject(element, where);
        ForEachMember(object, [&](std::string_view key, ondemand::value value) {
            switch (members.Which(key, names)) {
                case 0:
                    asset.key = Store(AsNonEmptyString(value, where.Member("key")));
                    break;
                case 1: {
                    bool null = false;
                    if (auto error = value.is_null().get(null))
                        FailJson(error);
                    if (!null)
                        asset.type = TypeIndex(AsNonEmptyString(value, where.Member("type")));
                    break;
                }
                case 2:
                    asset.name = Store(AsNonEmptyString(value, where.Member("name")));
                    break;
                case 3:
                    asset.bundle = AsIndex(value, where.Member("bundle"));
                    break;
                case 4: {
                    const Where dependencies = where.Member("dependencies");
                    ondemand::array array = AsArray(value, dependencies);
                    asset.dependenciesBegin = static_cast<std::uint32_t>(_locator->_dependencies.size());
                    std::uint32_t count = 0;
                    ForEachElement(array, [&](ondemand::value& dependency, std::size_t d) {
                        _locator->_dependencies.push_back(AsIndex(dependency, dependencies.Element(d)));
                        ++count;
                    });
                    asset.dependencyCount = count;
                    break;
                }
                default:
                    break;
            }
        });
        members.Require(0, "key");
        members.Require(2, "name");
        members.Require(3, "bundle");
        _locator->_assets.push_back(asset);
    }

    void ReadLabel(ondemand::value& element, std::size_t index) {
        static constexpr std::array<std::string_view, 2> names = {"key", "assets"};
        const Where where = Where::Section("labels").Element(index);
        Label label;
        Members members(where);
        ondemand::object object = AsObject(element, where);
        ForEachMember(object, [&](std::string_view key, ondemand::value value) {
            switch (members.Which(key, names)) {
                case 0:
                    label.key = Store(AsNonEmptyString(value, where.Member("key")));
                    break;
                case 1: {
                    const Where assets = where.Member("assets");
                    ondemand::array array = AsArray(value, assets);
                    label.assetsBegin = static_cast<std::uint32_t>(_labelAssets.size());
                    std::uint32_t count = 0;
                    ForEachElement(array, [&](ondemand::value& asset, std::size_t a) {
                        _labelAssets.push_back(AsIndex(asset, assets.Element(a)));
                        ++count;
                    });
                    label.assetCount = count;
                    break;
                }
                default:
                    break;
            }
        });
        for (int i = 0; i < 2; ++i)
            members.Require(i, names[i]);
        _labels.push_back(label);
    }

    std::uint32_t TypeIndex(std::string_view type) {
        auto& types = _locator->_typeNames;
        if (_lastType < types.size() && Text(types[_lastType]) == type)
            return _lastType;
        for (std::uint32_t i = 0; i < types.size(); ++i) {
            if (Text(types[i]) == type)
                return _lastType = i;
        }
        types.push_back(Store(type));
        return _lastType = static_cast<std::uint32_t>(types.size() - 1);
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

    std::uint32_t InsertKey(Span key) {
        auto& table = _locator->_keyTable;
        auto& keys = _locator->_keys;
        const std::string_view text = Text(key);
        const std::size_t mask = table.size() - 1;
        for (std::size_t slot = ResourceLocator::KeyHash(text) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t entry = table[slot];
            if (entry == 0) {
                keys.push_back(key);
                table[slot] = static_cast<std::uint32_t>(keys.size());
                return static_cast<std::uint32_t>(keys.size() - 1);
            }
            if (Text(keys[entry - 1]) == text)
                return entry - 1;
        }
    }

    // Keys in order (assets first, then labels), each once, and for each key its
    // assets in catalog order, each once.
    void BuildKeyIndex() {
        const auto& assets = _locator->_assets;
        const std::size_t keyLimit = assets.size() + _labels.size();
        _locator->_keyTable.assign(std::bit_ceil(std::max<std::size_t>(2, 2 * keyLimit)), 0);
        _locator->_keys.reserve(keyLimit);
        auto& begin = _locator->_keyAssetsBegin;
        auto& keyAssets = _locator->_keyAssets;

        std::vector<std::uint32_t> assetKeys(assets.size());
        for (std::uint32_t i = 0; i < assets.size(); ++i)
            assetKeys[i] = InsertKey(assets[i].key);
        // The common case, every asset its own key and no labels: key k names asset k.
        if (_labels.empty() && _locator->_keys.size() == assets.size()) {
            keyAssets = std::move(assetKeys);
            begin.resize(assets.size() + 1);
            for (std::uint32_t i = 0; i <= assets.size(); ++i)
                begin[i] = i;
            return;
        }

        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // (key, asset)
        pairs.reserve(assets.size() + _labelAssets.size());
        for (std::uint32_t i = 0; i < assets.size(); ++i)
            pairs.emplace_back(assetKeys[i], i);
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
    Members _members{Where()};
    std::unordered_set<std::string_view> _bundleNames;
    std::vector<Label> _labels;
    std::vector<std::uint32_t> _labelAssets;
    std::uint32_t _lastType = 0;
};

const std::size_t CatalogParser::Padding = simdjson::SIMDJSON_PADDING;

const std::size_t CatalogParser::PieceBytes = 256 * 1024;

CatalogParser::Result CatalogParser::Parse(const std::string& text) {
    return Parse(text, PieceBytes);
}

CatalogParser::Result CatalogParser::Parse(const std::string& text, std::size_t pieceBytes) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        return {nullptr, fmt::format("the catalog is too large ({} bytes)", text.size())};
    const auto parseWhole = [&text](ondemand::parser& parser) -> Result {
        std::optional<simdjson::padded_string> copy;
        if (text.capacity() - text.size() < Padding)
            copy.emplace(text);
        const simdjson::padded_string_view input =
            copy ? simdjson::padded_string_view(*copy)
                 : simdjson::padded_string_view(text.data(), text.size(), text.capacity());
        ondemand::document document;
        if (auto error = parser.iterate(input).get(document))
            return {nullptr, fmt::format("not valid JSON: {}", simdjson::error_message(error))};
        Builder builder(text.size());
        return {builder.Build(document), {}};
    };
    // Kept by the thread, at the size of a piece: later loads reuse them.
    thread_local ondemand::parser parser;
    thread_local std::string piece;
    try {
        if (text.size() <= pieceBytes)
            return parseWhole(parser);
        if (auto split = CatalogSplitter::Split(text, pieceBytes)) {
            Builder builder(text.size());
            return {builder.Build(*split, parser, piece), {}};
        }
        // Malformed: read whole to name the fault, with buffers that go with it.
        ondemand::parser whole;
        return parseWhole(whole);
    } catch (const CatalogError& error) {
        return {nullptr, error.message};
    }
}

}  // namespace platform::content
