#pragma once

#include <optional>

#include "Script.AOT/PackageInfo/GameSwitchConfig.h"
#include "Script.AOT/PackageInfo/UpdateVersion.h"
#include "engine/JsonUtility.h"

namespace Qel {

// A startup record ("startup.json"), public for the hot-update code.
struct StartupBundleData {
    std::optional<UpdateVersion> version;
    std::optional<GameSwitchConfig> config;

    bool operator==(const StartupBundleData&) const = default;
};

ENGINE_JSON_FIELDS(StartupBundleData, version, config)

}  // namespace Qel
