#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// The content catalog as the content system reads it (platform/content/README.md),
// written from its parts. Any thread.
struct CatalogBundleEntry {
    std::string name;
    std::string internalId;
    std::uint64_t size = 0;
    std::string hash;
};
struct CatalogAssetEntry {
    std::string key;
    std::optional<std::string> type;
    std::string name;
    std::uint32_t bundle = 0;
    std::vector<std::uint32_t> dependencies;
};
struct CatalogLabelEntry {
    std::string key;
    std::vector<std::uint32_t> assets;
};
struct CatalogContent {
    std::string locatorId;
    std::vector<CatalogBundleEntry> bundles;
    std::vector<CatalogAssetEntry> assets;
    std::vector<CatalogLabelEntry> labels;
};

// Compact JSON text; an asset without dependencies or type leaves the member out.
std::string WriteCatalogJson(const CatalogContent& content);

}  // namespace tools
