/*
 * Answers key lookups over a catalog's compact arrays. A key's text is hashed and probed in the
 * table to get its index, the index gives a range of assets, and those that fit the asked type
 * become locations with their bundles. Texts stay views into the pool until a ResourceLocation
 * copies them. Stored indexes are used without range checks, so the arrays must agree with each
 * other once the locator is built.
 */
#include "content/ResourceLocator.h"

#include <bit>
#include <cstring>

namespace platform::content {

namespace {

constexpr const char* BundleType = "Bundle";

// FNV-1a: the same digest on every run and build, unlike std::hash.
class DependencyDigest {
public:
    // The closing step makes text boundaries count: "ab" then "c" gives other input than "a" then
    // "bc". XOR with a zero byte changes nothing, so only the multiplication remains of it.
    void Add(std::string_view text) {
        for (unsigned char c : text) {
            _value ^= c;
            _value *= 16777619u;
        }
        // A zero byte ends each text.
        _value *= 16777619u;
    }
    // Keeps the bits as they are, so the result may be negative.
    std::int32_t Value() const { return std::bit_cast<std::int32_t>(_value); }

private:
    std::uint32_t _value = 2166136261u;
};

}  // namespace

// Eight bytes at a time, multiplied and folded: keys are hashed once each while
// the index is built, so this is on the load's path.
std::uint64_t ResourceLocator::KeyHash(std::string_view key) {
    constexpr std::uint64_t Multiplier = 0x9e3779b97f4a7c15u;
    // Multiplication carries changes only towards higher bits; the shift brings them back down.
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * Multiplier;
        return hash ^ (hash >> 29);
    };
    const std::size_t size = key.size();
    // Seeding with the size separates keys that fill the word alike, such as "a" and "a" followed
    // by a NUL.
    std::uint64_t hash = size * Multiplier;
    std::uint64_t word = 0;
    if (size < 8) {
        // Packs the bytes lowest first: "ab" becomes 0x6261. An empty key leaves the word 0.
        for (std::size_t i = 0; i < size; ++i)
            word |= std::uint64_t{static_cast<unsigned char>(key[i])} << (8 * i);
        return mix(hash, word);
    }
    // For 11 bytes this reads bytes 0 to 7 and the tail read below takes 3 to 10. For exactly 8
    // bytes both read the same word.
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::memcpy(&word, key.data() + at, 8);
        hash = mix(hash, word);
    }
    // The last eight bytes, overlapping the words before when the size is no multiple of eight.
    std::memcpy(&word, key.data() + size - 8, 8);
    hash = mix(hash, word);
    // Slots are taken from the low bits, so the high half is folded into them.
    return hash ^ (hash >> 32);
}

std::optional<std::uint32_t> ResourceLocator::FindKey(std::string_view key) const {
    if (_keyTable.empty())
        return std::nullopt;
    const std::uint64_t hash = KeyHash(key);
    // Works as a modulo because the table size is a power of two.
    const std::size_t mask = _keyTable.size() - 1;
    // Linear probing that wraps at the end. An unknown key stops only at an empty slot, so the
    // table must never be full.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = _keyTable[slot];
        if (entry == 0)
            return std::nullopt;
        // The low half holds the index plus one, so key 4 is stored as 5 and 0 can mean empty.
        const auto index = static_cast<std::uint32_t>(entry) - 1;
        // The stored hash half rules out most other keys cheaply; the text comparison decides,
        // since different keys can share it.
        if (SameHash(entry, hash) && Text(KeySpan(index)) == key)
            return index;
    }
}

ResourceLocator::KeyAssets ResourceLocator::AssetsOf(std::uint32_t key) const {
    // An own key names just the asset at its index: key 5 gives the range 5 to 6 without a list.
    if (key < _ownKeys)
        return {nullptr, key, key + 1};
    // With 10 own keys, key 12 becomes 2 and its range runs from _keyAssetsBegin[2] to [3], so
    // that array needs one entry more than _keys.
    const std::uint32_t other = key - _ownKeys;
    return {_keyAssets.data(), _keyAssetsBegin[other], _keyAssetsBegin[other + 1]};
}

bool ResourceLocator::HasType(const Asset& asset, std::optional<std::string_view> type) const {
    if (!type)
        return true;
    // An asset without a type matches only when no type is asked for.
    return asset.type != NoType && Text(_typeNames[asset.type]) == *type;
}

ResourceLocator::BundleInfo ResourceLocator::BundleAt(std::size_t index) const {
    const Bundle& bundle = _bundles[index];
    return {Text(bundle.name), Text(bundle.internalId), bundle.size, Text(bundle.hash)};
}

// A bundle has no dependencies of its own, so the list stays empty and the digest 0.
ResourceLocation ResourceLocator::BundleLocation(std::uint32_t bundle) const {
    ResourceLocation location;
    location.internalId = Text(_bundles[bundle].internalId);
    location.primaryKey = Text(_bundles[bundle].name);
    location.resourceType = BundleType;
    return location;
}

ResourceLocation ResourceLocator::AssetLocation(const Asset& asset) const {
    ResourceLocation location;
    location.internalId = Text(asset.name);
    location.primaryKey = Text(asset.key);
    if (asset.type != NoType)
        location.resourceType = Text(_typeNames[asset.type]);
    location.dependencies.reserve(1 + asset.dependencyCount);
    DependencyDigest digest;
    auto add = [&](std::uint32_t bundle) {
        location.dependencies.push_back(BundleLocation(bundle));
        digest.Add(Text(_bundles[bundle].name));
        digest.Add(Text(_bundles[bundle].hash));
    };
    // The own bundle goes first, which callers rely on to find the asset's archive. The digest
    // depends on this order too.
    add(asset.bundle);
    for (std::uint32_t i = 0; i < asset.dependencyCount; ++i)
        add(_dependencies[asset.dependenciesBegin + i]);
    location.dependencyHashCode = digest.Value();
    return location;
}

std::optional<std::vector<ResourceLocation>> ResourceLocator::Locate(
    std::string_view key, std::optional<std::string_view> resourceType) const {
    const auto index = FindKey(key);
    if (!index)
        return std::nullopt;
    std::vector<ResourceLocation> locations;
    const KeyAssets assets = AssetsOf(*index);
    for (std::uint32_t i = assets.begin; i < assets.end; ++i) {
        const Asset& asset = _assets[assets.At(i)];
        if (HasType(asset, resourceType))
            locations.push_back(AssetLocation(asset));
    }
    // An unknown key and a key without a matching type look the same to the caller, who never gets
    // an empty list.
    if (locations.empty())
        return std::nullopt;
    return locations;
}

std::optional<ResourceLocator::AssetEntry> ResourceLocator::FindAsset(
    std::string_view key, std::optional<std::string_view> resourceType) const {
    const auto index = FindKey(key);
    if (!index)
        return std::nullopt;
    const KeyAssets assets = AssetsOf(*index);
    for (std::uint32_t i = assets.begin; i < assets.end; ++i) {
        const Asset& asset = _assets[assets.At(i)];
        if (!HasType(asset, resourceType))
            continue;
        // The bundles are added in the order AssetLocation uses, so entry.bundles[i] describes
        // location.dependencies[i].
        AssetEntry entry{AssetLocation(asset), Text(asset.name), {}};
        entry.bundles.push_back(BundleAt(asset.bundle));
        for (std::uint32_t d = 0; d < asset.dependencyCount; ++d)
            entry.bundles.push_back(BundleAt(_dependencies[asset.dependenciesBegin + d]));
        return entry;
    }
    return std::nullopt;
}

}  // namespace platform::content
