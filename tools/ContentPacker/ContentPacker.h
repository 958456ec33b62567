#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ContentPacker/PackDescription.h"

namespace tools {

struct PackOptions {
    // Where the description's asset files are.
    std::filesystem::path assetsFolder;
    // Receives the catalog (<catalogName>.json) and its hash (<catalogName>.hash).
    std::filesystem::path catalogFolder;
    // Receives the bundles; the catalog folder when none.
    std::optional<std::filesystem::path> bundleFolder;
    // Receives the shipped-bundle manifest "builtin_bundles.json" and a copy of
    // each shipped bundle; the bundle folder when none.
    std::optional<std::filesystem::path> builtinFolder;
    // Each bundle's internal id is this address, "/" and the bundle's name
    // ("http://127.0.0.1:8080/AARes/1.0.3" gives ".../AARes/1.0.3/texts.bundle").
    std::string baseAddress;
};

struct PackResult {
    std::filesystem::path catalogFile;
    std::filesystem::path hashFile;
    std::filesystem::path manifestFile;
    std::vector<std::filesystem::path> bundleFiles;
    // The text of the hash file: the catalog's content hash.
    std::string catalogHash;
};

// Writes the bundles (zip archives, one entry per asset, the same bytes for the
// same input), the catalog, its hash file (lowercase hex SHA-256 of the catalog
// bytes, no line end) and the shipped-bundle manifest ({"bundles":[names]}, the
// shipped bundles in description order). Creates missing folders. Raises
// PackError when a name is unusable (the catalog name and bundle names must be
// plain file names, bundle names end in ".bundle"), a dependency names no
// bundle, an asset file cannot be read, a bundle has two entries of one name, or
// a file cannot be written.
PackResult PackContent(const PackDescription& description, const PackOptions& options);

}  // namespace tools
