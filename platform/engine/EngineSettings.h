#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/Rect.h"

namespace platform::engine {

// The platform the player presents itself as; the start-up layer picks its
// address segments and SDK by it.
enum class RuntimePlatform { Android, IPhonePlayer, WebGLPlayer, LinuxPlayer };

// Name of a platform as the start-up layer's settings spell it on the command
// line: "Android", "iOS", "WebGL", "Linux".
std::string ToString(RuntimePlatform platform);
std::optional<RuntimePlatform> ParseRuntimePlatform(const std::string& text);

// Run-time settings of the engine, chosen by the player's command line or by a
// test. Read on the main thread; set before the first scene loads.
struct EngineSettings {
    // Packaged resources, loaded by name (text, picture, template, scene).
    std::filesystem::path resourcesFolder = "resources";
    // The packaged read-only assets folder.
    std::filesystem::path streamingAssetsFolder = "assets";
    // The writable persistent data folder.
    std::filesystem::path persistentDataFolder = "data";
    RuntimePlatform platform = RuntimePlatform::Android;
    bool isDebugBuild = false;
    // The screen the UI is laid out on (Screen), in pixels; the safe area is
    // the whole screen when none is given.
    int screenWidth = 1080;
    int screenHeight = 1920;
    std::optional<Rect> screenSafeArea;
    // Test-only: shortens network timeouts of the start-up layer. Never set in a
    // shipped configuration.
    std::optional<double> testNetworkTimeoutSeconds;

    static EngineSettings& Current();
    // Test-only: back to the defaults.
    static void ResetForTests();
};

}  // namespace platform::engine
