#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/ResourceLocation.h"

namespace platform::content {

class CatalogParser;

// One loaded catalog: answers for its keys (every asset's primary key and every
// label key, each once, assets first, in catalog order) with the locations of
// the assets they name. Built by CatalogParser; immutable afterwards, so any
// thread may read it. Compact: all texts live in one pool, the key index is an
// open-addressing table of integers.
class ResourceLocator {
public:
    // The catalog's locator id.
    std::string_view Id() const { return Text(_id); }

    std::size_t KeyCount() const { return _ownKeys + _keys.size(); }
    // The key at a position below KeyCount().
    std::string_view KeyAt(std::size_t index) const { return Text(KeySpan(index)); }
    bool HasKey(std::string_view key) const { return FindKey(key).has_value(); }

    // The locations of the assets the key names, in catalog order, keeping only
    // those of the resource type when one is given; none when the key is unknown
    // or no location has that type. Never throws but for allocation failure.
    std::optional<std::vector<ResourceLocation>> Locate(
        std::string_view key, std::optional<std::string_view> resourceType = std::nullopt) const;

    // A bundle as the catalog describes it.
    struct BundleInfo {
        std::string_view name;
        std::string_view internalId;
        std::uint64_t size = 0;
        // Lowercase hex SHA-256 of the bundle file.
        std::string_view hash;
    };
    std::size_t BundleCount() const { return _bundles.size(); }
    // The bundle at a position below BundleCount().
    BundleInfo BundleAt(std::size_t index) const;

    // The first asset that the key names with the resource type (any type when
    // none is given): its location, its entry name inside its bundle, and the
    // bundles of the location's dependencies, in the same order. None when there
    // is no such asset. The views refer to this locator.
    struct AssetEntry {
        ResourceLocation location;
        std::string_view name;
        std::vector<BundleInfo> bundles;
    };
    std::optional<AssetEntry> FindAsset(std::string_view key,
                                        std::optional<std::string_view> resourceType) const;

private:
    friend class CatalogParser;
    ResourceLocator() = default;

    // A text in the pool.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Bundle {
        Span name;
        Span internalId;
        Span hash;
        std::uint64_t size = 0;
    };
    // No type: NoType.
    static constexpr std::uint32_t NoType = UINT32_MAX;
    struct Asset {
        Span key;
        Span name;
        std::uint32_t type = NoType;
        std::uint32_t bundle = 0;
        // Further bundles, a range of _dependencies.
        std::uint32_t dependenciesBegin = 0;
        std::uint32_t dependencyCount = 0;
    };

    std::string_view Text(Span span) const {
        return std::string_view(_pool).substr(span.offset, span.length);
    }
    static std::uint64_t KeyHash(std::string_view key);
    // A key table entry: the key's index + 1 (0: empty) in the low half, the
    // high half of its hash above, so that most probes past other keys end
    // without comparing texts.
    static std::uint64_t KeyEntry(std::uint64_t hash, std::uint32_t index) {
        return (hash & 0xffffffff00000000u) | (index + 1);
    }
    static bool SameHash(std::uint64_t entry, std::uint64_t hash) { return (entry ^ hash) >> 32 == 0; }
    std::optional<std::uint32_t> FindKey(std::string_view key) const;
    Span KeySpan(std::size_t key) const { return key < _ownKeys ? _assets[key].key : _keys[key - _ownKeys]; }
    // The assets a key names, in catalog order: positions begin .. end of
    // list, or those assets themselves when there is no list.
    struct KeyAssets {
        const std::uint32_t* list = nullptr;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        std::uint32_t At(std::uint32_t position) const { return list ? list[position] : position; }
    };
    KeyAssets AssetsOf(std::uint32_t key) const;
    // Whether the asset has the type, or any type is asked for.
    bool HasType(const Asset& asset, std::optional<std::string_view> type) const;
    ResourceLocation BundleLocation(std::uint32_t bundle) const;
    ResourceLocation AssetLocation(const Asset& asset) const;

    std::string _pool;
    Span _id;
    std::vector<Bundle> _bundles;
    std::vector<Asset> _assets;
    std::vector<std::uint32_t> _dependencies;
    std::vector<Span> _typeNames;
    // Keys below _ownKeys are the assets' own: key k is asset k's key and names
    // it alone (most catalogs). Each key k from there on is _keys[k - _ownKeys],
    // and its assets are _keyAssets[_keyAssetsBegin[k - _ownKeys] ..
    // _keyAssetsBegin[k - _ownKeys + 1]).
    std::uint32_t _ownKeys = 0;
    std::vector<Span> _keys;
    std::vector<std::uint32_t> _keyAssetsBegin;
    std::vector<std::uint32_t> _keyAssets;
    // Open addressing over key entries (KeyEntry); a power of two in size.
    std::vector<std::uint64_t> _keyTable;
};

}  // namespace platform::content
