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
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform::content {

namespace {

namespace dom = simdjson::dom;

constexpr std::uint64_t FormatVersion = 1;
constexpr std::string_view BundleSuffix = ".bundle";

// Thrown inside the parser only; becomes the result's error text.
struct CatalogError {
    std::string message;
};

[[noreturn]] void Fail(std::string message) {
    throw CatalogError{std::move(message)};
}

std::string Describe(const dom::element& value) {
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

[[noreturn]] void FailShape(const Where& where, std::string_view expected, const dom::element& found) {
    Fail(fmt::format("{}: expected {}, found {}", where.ToString(), expected, Describe(found)));
}

dom::object AsObject(const dom::element& value, const Where& where) {
    dom::object object;
    if (value.get(object) != simdjson::SUCCESS)
        FailShape(where, "an object", value);
    return object;
}
dom::array AsArray(const dom::element& value, const Where& where) {
    dom::array array;
    if (value.get(array) != simdjson::SUCCESS)
        FailShape(where, "an array", value);
    return array;
}
std::string_view AsString(const dom::element& value, const Where& where) {
    std::string_view text;
    if (value.get(text) != simdjson::SUCCESS)
        FailShape(where, "a string", value);
    return text;
}
std::string_view AsNonEmptyString(const dom::element& value, const Where& where) {
    const std::string_view text = AsString(value, where);
    if (text.empty())
        Fail(where.ToString() + ": must not be empty");
    return text;
}
std::uint64_t AsUnsigned(const dom::element& value, const Where& where) {
    std::uint64_t number = 0;
    if (value.get(number) != simdjson::SUCCESS)
        FailShape(where, "a non-negative integer", value);
    return number;
}
std::uint32_t AsIndex(const dom::element& value, const Where& where) {
    const std::uint64_t number = AsUnsigned(value, where);
    if (number >= std::numeric_limits<std::uint32_t>::max())
        Fail(fmt::format("{}: {} is out of range", where.ToString(), number));
    return static_cast<std::uint32_t>(number);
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

    std::shared_ptr<const ResourceLocator> Build(const dom::element& root) {
        static constexpr std::array<std::string_view, 5> names = {"formatVersion", "locatorId", "bundles",
                                                                  "assets", "labels"};
        const Where top;
        Members members(top);
        for (dom::key_value_pair field : AsObject(root, top)) {
            switch (members.Which(field.key, names)) {
                case 0: {
                    const std::uint64_t version = AsUnsigned(field.value, top.Member("formatVersion"));
                    if (version != FormatVersion)
                        Fail(fmt::format("formatVersion: {} is not supported (only {})", version,
                                         FormatVersion));
                    break;
                }
                case 1:
                    _locator->_id = Store(AsNonEmptyString(field.value, top.Member("locatorId")));
                    break;
                case 2:
                    ReadBundles(AsArray(field.value, Where::Section("bundles")));
                    break;
                case 3:
                    ReadAssets(AsArray(field.value, Where::Section("assets")));
                    break;
                case 4:
                    ReadLabels(AsArray(field.value, Where::Section("labels")));
                    break;
                default:
                    break;
            }
        }
        for (int i = 0; i < 4; ++i)
            members.Require(i, names[i]);
        CheckIndices();
        BuildKeyIndex();
        // The pool was sized for the whole text; keep only what it holds.
        _locator->_pool.shrink_to_fit();
        return std::move(_locator);
    }

private:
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

    void ReadBundles(const dom::array& bundles) {
        static constexpr std::array<std::string_view, 4> names = {"name", "internalId", "size", "hash"};
        _locator->_bundles.reserve(bundles.size());
        std::unordered_set<std::string_view> seen;
        std::size_t index = 0;
        for (dom::element value : bundles) {
            const Where where = Where::Section("bundles").Element(index++);
            ResourceLocator::Bundle bundle;
            Members members(where);
            for (dom::key_value_pair field : AsObject(value, where)) {
                switch (members.Which(field.key, names)) {
                    case 0: {
                        const std::string_view name = AsString(field.value, where.Member("name"));
                        if (!IsPlainFileName(name))
                            Fail(fmt::format("{}: \"{}\" is not a plain file name",
                                             where.Member("name").ToString(), name));
                        if (!seen.insert(name).second)
                            Fail(fmt::format("{}: \"{}\" names another bundle too",
                                             where.Member("name").ToString(), name));
                        bundle.name = Store(name);
                        break;
                    }
                    case 1: {
                        const std::string_view id = AsString(field.value, where.Member("internalId"));
                        if (!id.ends_with(BundleSuffix))
                            Fail(fmt::format("{}: \"{}\" does not end with \"{}\"",
                                             where.Member("internalId").ToString(), id, BundleSuffix));
                        bundle.internalId = Store(id);
                        break;
                    }
                    case 2:
                        bundle.size = AsUnsigned(field.value, where.Member("size"));
                        break;
                    case 3: {
                        const std::string_view hash = AsString(field.value, where.Member("hash"));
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
            _locator->_bundles.push_back(bundle);
        }
    }

    void ReadAssets(const dom::array& assets) {
        static constexpr std::array<std::string_view, 5> names = {"key", "type", "name", "bundle",
                                                                  "dependencies"};
        _locator->_assets.reserve(assets.size());
        std::size_t index = 0;
        for (dom::element value : assets) {
            const Where where = Where::Section("assets").Element(index++);
            ResourceLocator::Asset asset;
            Members members(where);
            for (dom::key_value_pair field : AsObject(value, where)) {
                switch (members.Which(field.key, names)) {
                    case 0:
                        asset.key = Store(AsNonEmptyString(field.value, where.Member("key")));
                        break;
                    case 1:
                        if (!field.value.is_null())
                            asset.type = TypeIndex(AsNonEmptyString(field.value, where.Member("type")));
                        break;
                    case 2:
                        asset.name = Store(AsNonEmptyString(field.value, where.Member("name")));
                        break;
                    case 3:
                        asset.bundle = AsIndex(field.value, where.Member("bundle"));
                        break;
                    case 4: {
                        const Where dependencies = where.Member("dependencies");
                        asset.dependenciesBegin = static_cast<std::uint32_t>(_locator->_dependencies.size());
                        std::size_t d = 0;
                        for (dom::element dependency : AsArray(field.value, dependencies))
                            _locator->_dependencies.push_back(AsIndex(dependency, dependencies.Element(d++)));
                        asset.dependencyCount = static_cast<std::uint32_t>(d);
                        break;
                    }
                    default:
                        break;
                }
            }
            members.Require(0, "key");
            members.Require(2, "name");
            members.Require(3, "bundle");
            _locator->_assets.push_back(asset);
        }
    }

    void ReadLabels(const dom::array& labels) {
        static constexpr std::array<std::string_view, 2> names = {"key", "assets"};
        std::size_t index = 0;
        for (dom::element value : labels) {
            const Where where = Where::Section("labels").Element(index++);
            Label label;
            Members members(where);
            for (dom::key_value_pair field : AsObject(value, where)) {
                switch (members.Which(field.key, names)) {
                    case 0:
                        label.key = Store(AsNonEmptyString(field.value, where.Member("key")));
                        break;
                    case 1: {
                        const Where assets = where.Member("assets");
                        label.assetsBegin = static_cast<std::uint32_t>(_labelAssets.size());
                        std::size_t a = 0;
                        for (dom::element asset : AsArray(field.value, assets))
                            _labelAssets.push_back(AsIndex(asset, assets.Element(a++)));
                        label.assetCount = static_cast<std::uint32_t>(a);
                        break;
                    }
                    default:
                        break;
                }
            }
            for (int i = 0; i < 2; ++i)
                members.Require(i, names[i]);
            _labels.push_back(label);
        }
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
    std::vector<Label> _labels;
    std::vector<std::uint32_t> _labelAssets;
    std::uint32_t _lastType = 0;
};

CatalogParser::Result CatalogParser::Parse(std::string text) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        return {nullptr, fmt::format("the catalog is too large ({} bytes)", text.size())};
    text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    dom::parser parser;
    dom::element root;
    if (auto error = parser.parse(text.data(), text.size(), false).get(root))
        return {nullptr, fmt::format("not valid JSON: {}", simdjson::error_message(error))};
    // The parsed document holds copies of every text: the input can go.
    const std::size_t size = text.size();
    std::string().swap(text);
    try {
        Builder builder(size);
        return {builder.Build(root), {}};
    } catch (const CatalogError& error) {
        return {nullptr, error.message};
    }
}

}  // namespace platform::content
