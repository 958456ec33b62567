#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ContentPacker/ContentPacker.h"

namespace test_support {

// One asset of a packed catalog: its content key, its name (its entry in the bundle) and its bytes.
struct PackedAsset {
    std::string key;
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// Where PackCatalog puts things.
struct PackPlaces {
    // Receives the asset files ("<catalog>/<n>") and the shipped-bundle manifest ("builtin").
    std::filesystem::path workFolder;
    // Receives the catalog and its hash, in "<catalog>/".
    std::filesystem::path versionFolder;
    // Receives the bundles.
    std::filesystem::path bundleFolder;
    // The address of the bundle folder, the start of each bundle's internal id.
    std::string baseAddress;

    // The bundles beside the catalogs' folders, in the version folder at `address`.
    static PackPlaces InVersionFolder(const std::filesystem::path& workFolder,
                                      const std::filesystem::path& versionFolder,
                                      const std::string& address) {
        return {workFolder, versionFolder, versionFolder, address};
    }
};

// Packs a catalog with one bundle per asset, "<catalog>_<n>.bundle" for the n-th asset from 0 (concurrent
// loads of assets of one bundle would each download it). Blocks; raises tools::PackError as the packer
// does, or std::runtime_error when an asset file cannot be written.
tools::PackResult PackCatalog(const std::string& catalog, const std::vector<PackedAsset>& assets,
                              const PackPlaces& places);

}  // namespace test_support
