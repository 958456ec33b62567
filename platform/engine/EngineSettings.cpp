/*
 * Maps platforms to and from their names and holds the one process-wide settings object, created
 * on first use.
 */
#include "engine/EngineSettings.h"

namespace platform::engine {

std::string ToString(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhonePlayer:
            return "iOS";
        case RuntimePlatform::WebGLPlayer:
            return "WebGL";
        case RuntimePlatform::LinuxPlayer:
            return "Linux";
    }
    // Reached only by a value outside the enumerators.
    return "Linux";
}

std::optional<RuntimePlatform> ParseRuntimePlatform(const std::string& text) {
    // Compares against ToString, so both directions share one spelling. The match is exact:
    // "android" gives nullopt.
    for (auto platform : {RuntimePlatform::Android, RuntimePlatform::IPhonePlayer,
                          RuntimePlatform::WebGLPlayer, RuntimePlatform::LinuxPlayer})
        if (ToString(platform) == text)
            return platform;
    return std::nullopt;
}

EngineSettings& EngineSettings::Current() {
    static EngineSettings settings;
    return settings;
}

void EngineSettings::ResetForTests() {
    Current() = EngineSettings{};
}

}  // namespace platform::engine
