#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::content {

// Where one loadable thing lives, as a catalog describes it: an asset (its
// dependencies are the bundles it needs, its own bundle first), a bundle, or a
// catalog. A plain value; the content system passes every location through the
// internal-id transform (ContentSystem::SetInternalIdTransform) before it loads
// it.
struct ResourceLocation {
    // The address to load from: for a bundle an http(s) address, a file:// address
    // or a file path ending in ".bundle"; for a catalog its address.
    std::string internalId;
    // The key that names it: an asset's primary key, a bundle's file name, a
    // catalog's address.
    std::string primaryKey;
    // "TextAsset" and the like for assets, "Bundle" for bundles, "Catalog" for
    // catalogs; none when the catalog gives an asset no type.
    std::optional<std::string> resourceType;
    std::vector<ResourceLocation> dependencies;
    // A digest of the dependencies (each bundle's name and content hash), stable
    // across runs and builds; 0 without dependencies.
    std::int32_t dependencyHashCode = 0;
};

}  // namespace platform::content
