#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/JsonUtility.h"

namespace Qel {

// The version data on the content server ("version.txt", or "version" of the flat version file).
struct UpdateVersion {
    // Content root on the content server.
    std::optional<std::string> remotePath;
    // Version name; informational.
    std::optional<std::string> version;
    // Content key of the hot-update assembly.
    std::optional<std::string> dllAddress;
    // Name of the main catalog.
    std::optional<std::string> catalogName;
    // Whether the shared-dependency catalog is loaded.
    bool hasCatalogDependency = false;
    // Names of further catalogs, stored for the hot-update code.
    std::optional<std::vector<std::string>> dlcCatalogNameList;
    // Content keys of the metadata images.
    std::optional<std::vector<std::string>> metadataDllList;

    bool operator==(const UpdateVersion&) const = default;
};

ENGINE_JSON_FIELDS(UpdateVersion, remotePath, version, dllAddress, catalogName, hasCatalogDependency,
                   dlcCatalogNameList, metadataDllList)

}  // namespace Qel

// Global twin of Qel::UpdateVersion for the hot-update code; nothing here creates, maps or reads it, and it
// declares no JSON fields. Its lists are std::vector like the arrays of Qel::UpdateVersion.
struct UpdateVersion {
    std::optional<std::string> remotePath;
    std::optional<std::string> version;
    std::optional<std::string> dllAddress;
    std::optional<std::string> catalogName;
    bool hasCatalogDependency = false;
    std::optional<std::vector<std::string>> dlcCatalogNameList;
    std::optional<std::vector<std::string>> metadataDllList;

    bool operator==(const UpdateVersion&) const = default;
};
