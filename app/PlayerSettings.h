#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/EngineSettings.h"

// The player's run-time settings, from its command line. Main thread, before the first scene loads.
struct PlayerSettings {
    std::filesystem::path resourcesFolder;
    std::filesystem::path assetsFolder;
    std::filesystem::path persistentDataFolder;
    // Root address of the version files.
    std::string versionRoot;
    platform::engine::RuntimePlatform platform = platform::engine::RuntimePlatform::LinuxPlayer;
    bool debugBuild = false;
    // Test-only: the timeout of the launcher's requests.
    std::optional<double> testNetworkTimeoutSeconds;
    // The public key hot-update images must be signed with (64 hex digits); the build's key when none.
    std::optional<std::string> hotUpdatePublicKey;
    // The Java class path of the channel SDK (entries separated by ':'); with the Android platform the
    // player starts a Java VM with it for the SDK bridge. None: no VM, and the SDK manager falls back.
    std::optional<std::string> javaClassPath;

    // Reads the command line (see --help, which also lists the player's exit codes). None after --help
    // (ExitCode::Quit) or a usage error (ExitCode::UsageError), with CLI11's text printed; `exitCode` says
    // which.
    static std::optional<PlayerSettings> FromCommandLine(int argc, const char* const argv[], int& exitCode);

    // Makes them current: the engine settings, the version root and the hot-update key; creates the
    // persistent data folder; on the Android platform with a Java class path, starts the Java VM
    // (platform::java::JavaVm::Start, before other threads read the environment).
    // Raises std::filesystem::filesystem_error when that folder cannot be created and
    // platform::java::JavaError when the VM cannot be started.
    void Apply() const;
};

// The per-user data folder named after the application identifier: $XDG_DATA_HOME/<identifier> when that is
// an absolute path, else $HOME/.local/share/<identifier>; none without either.
std::optional<std::filesystem::path> DefaultPersistentDataFolder();
