#pragma once

#include "engine/JsonUtility.h"

namespace Qel {

// The remote switches ("config.txt", or "config" of the flat version file).
struct GameSwitchConfig {
    // Whether the crash-report client is initialised; only an explicit false switches it off.
    bool enableBugly = true;

    bool operator==(const GameSwitchConfig&) const = default;
};

ENGINE_JSON_FIELDS(GameSwitchConfig, enableBugly)

}  // namespace Qel

// Global twin of Qel::GameSwitchConfig for the hot-update code; nothing here creates, maps or reads it.
struct GameSwitchConfig {
    bool enableBugly = true;

    bool operator==(const GameSwitchConfig&) const = default;
};

ENGINE_JSON_FIELDS(GameSwitchConfig, enableBugly)
