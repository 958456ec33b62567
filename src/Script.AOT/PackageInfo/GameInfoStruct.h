#pragma once

#include <optional>
#include <string>

#include "engine/JsonUtility.h"

namespace Qel {

// The build configuration packaged with the application as the resource "buildconfig".
struct GameInfoStruct {
    // A test build: switches on the reporter and QA objects.
    bool Test = false;
    std::optional<std::string> Language;
    std::optional<std::string> Region;
    // Base version of the version pointer file; "1.0.0" is used when absent or empty.
    std::optional<std::string> BaseVersion;
    // Flat layout of the version files and the shared bundle folder.
    bool UseFlatBundle = false;

    bool operator==(const GameInfoStruct&) const = default;
};

ENGINE_JSON_FIELDS(GameInfoStruct, Test, Language, Region, BaseVersion, UseFlatBundle)

}  // namespace Qel
