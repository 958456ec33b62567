#pragma once

#include <filesystem>

#include "engine/EngineSettings.h"

namespace platform::engine {

// The running application: quit request, platform, build flavour and the three
// folders, from the current EngineSettings.
class Application {
public:
    // Asks the frame loop to stop: Engine::Run returns after the current frame.
    // Any thread; wakes a sleeping loop. The request stays until ResetForTests.
    static void Quit();
    // Any thread.
    static bool IsQuitRequested();

    // Main thread, like the settings they read.
    static RuntimePlatform GetPlatform();
    static bool IsDebugBuild();
    // Packaged resources, loaded through Resources.
    static std::filesystem::path GetResourcesFolder();
    // The packaged read-only assets folder.
    static std::filesystem::path GetStreamingAssetsFolder();
    // The writable persistent data folder.
    static std::filesystem::path GetPersistentDataFolder();
};

}  // namespace platform::engine
