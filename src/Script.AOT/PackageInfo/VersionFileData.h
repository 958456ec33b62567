#pragma once

#include <optional>
#include <string>

#include "Script.AOT/PackageInfo/GameSwitchConfig.h"
#include "Script.AOT/PackageInfo/UpdateVersion.h"
#include "engine/JsonUtility.h"

namespace Qel {

// The version file of the flat layout: the version pointer file itself, as one JSON object.
struct VersionFileData {
    // The version folder.
    std::optional<std::string> remoteVersionLink;
    std::optional<UpdateVersion> version;
    std::optional<GameSwitchConfig> config;

    bool operator==(const VersionFileData&) const = default;
};

ENGINE_JSON_FIELDS(VersionFileData, remoteVersionLink, version, config)

}  // namespace Qel
