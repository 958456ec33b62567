#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "Script.AOT/PackageInfo/GameInfoStruct.h"
#include "Script.AOT/PackageInfo/GameSwitchConfig.h"
#include "Script.AOT/PackageInfo/UpdateVersion.h"
#include "Script.AOT/PackageInfo/VersionFileData.h"
#include "Script/Start/Stopwatch.h"
#include "engine/Component.h"
#include "engine/JsonUtility.h"
#include "engine/Ref.h"
#include "engine/Task.h"

namespace platform::net {
class HttpRequest;
}
namespace platform::reflection {
class Module;
}

// The launcher: the component of the first scene where the boot begins. Created by the scene (type name
// "GameLauncher"), it takes the objects `reporter`, `qaPoco` and `gameNotice` from the scene, and at its
// creation starts the boot sequence InitializeGame: the packaged build configuration, the version files
// (fetched without end through the network dialog), the crash-report client, then the content steps.
//
// Main thread. Failures are reported by log lines and end the boot quietly; the only thing shown to the
// user is the network dialog. The launcher survives scene loads, has no teardown and never restarts its
// boot; loading the first scene again creates a second launcher with a second boot.
class GameLauncher final : public platform::engine::Component {
public:
    // The packaged crash-report settings, the resource "buglyconfig". Only the Android pair is read, on
    // every platform.
    struct BuglyConfig {
        std::string IOSAppId;
        std::string IOSAppKey;
        std::string AndroidAppId;
        std::string AndroidAppKey;
        std::vector<std::string> EnablePlugins;

        bool operator==(const BuglyConfig&) const = default;
    };

    GameLauncher();

    // Applies a startup record ("startup.json") for the hot-update code: its version data and switches, then
    // "DlcCatalogNameList", saved. Nothing in the start-up layer calls it. Reported by log lines; never
    // throws.
    void ParseStartupJson(const std::string& json);

protected:
    void ApplySceneFields(const platform::engine::SceneFields& fields) override;
    // Creation: keeps the object across scene loads, starts the stopwatches, applies the reporter rule and
    // starts InitializeGame, whose first step runs before this returns. A build configuration that cannot
    // be parsed stops creation inside the reporter rule (the engine logs the error) when `reporter` is set.
    void Awake() override;

private:
    friend class GameLauncherTestAccess;

    static constexpr const char* ResPathName = "AARes";
    static constexpr const char* SharedDependencyCatalogName = "Catalog_Dependency";
    static constexpr int NetworkTimeoutSeconds = 10;
    static constexpr int NetworkMaxRetries = 3;
    static constexpr float NetworkRetryBaseDelay = 0.5f;
    static constexpr const char* GrayTestFileName = "grayTest";

    // The boot sequence. Stage 1 reads the flat-bundle flag (a missing or broken build configuration ends
    // the boot with its error) and awaits the version task of the layout; stage 2 (classic layout only) the
    // switches; stage 3 initialises the crash-report client and ends the boot when no content root was set.
    platform::engine::Task<> InitializeGame();
    // Switches on `reporter` (and `qaPoco`) for a test build or in gray-test mode. Raises the mapper's error
    // for a build configuration that cannot be parsed.
    void TryShowReporter();
    // Initialises the crash-report client from "buglyconfig" unless the switches turn it off. Raises the
    // mapper's error for settings that cannot be parsed (the parser's quote of the text left out).
    void InitBugly();

    // "[GameLauncher] " + message + " " + the local time "yyyyMMdd_HH_mm_ss"; info lines only while
    // `enableLogging` is set.
    void Log(std::string_view message) const;
    void LogWarning(std::string_view message) const;
    void LogError(std::string_view message) const;
    // "True" or "False", as booleans read in log lines.
    static const char* BoolText(bool value);

    // The packaged build configuration, or none when the resource is missing. Raises the mapper's error.
    std::optional<Qel::GameInfoStruct> LoadBuildConfig() const;

    // Version-file addresses and the fetch with retries.
    //
    // The parts without "/" and "\" at both ends, the empty ones (absent included) dropped, joined by "/".
    static std::string UrlCombine(const std::vector<std::optional<std::string>>& parts);
    // "iOS", "WebGL", else "Android".
    static std::string GetRunPlatform();
    // "Develop" for a debug build, else "Release".
    static std::string GetBuildType();
    // Whether the marker "grayTest" is in the persistent data folder; asked once, then cached.
    bool GetIsGrayTest();
    // The build configuration's BaseVersion, or "1.0.0"; cached.
    std::string GetBaseVersion();
    // The pointer file's address with "?t=" + Unix seconds.
    std::string GetVersionLinkUrl();
    // GETs `url` until an attempt succeeds and runs `onSuccess` with that request, then ends: series of at
    // most three attempts with a random doubling back-off, the network dialog after each failed series, a
    // wait for its answer and a random pause before the next series. Never gives up. An error raised by
    // `onSuccess` ends the task with that error. Every request is disposed on every way out.
    platform::engine::Task<> SendWebRequestWithRetry(std::string url,
                                                     std::function<void(platform::net::HttpRequest&)> onSuccess);
    // The timeout of one request: the test-only setting when set, else NetworkTimeoutSeconds.
    static double RequestTimeoutSeconds();

    // Version files.
    //
    // Classic layout: the pointer file, then "version.txt". Ends with the error of a "version.txt" that the
    // mapper rejects.
    platform::engine::Task<> LoadVersionConfig();
    // Classic layout: "config.txt"; always ends with a switch record.
    platform::engine::Task<> LoadGameSwitchConfig();
    // Flat layout: the pointer file is the version file. Ends also when it cannot be used (error line).
    platform::engine::Task<> LoadNewVersionConfig();
    bool TryApplyNewVersionFile(const std::string& content);
    bool TryParseNewVersionFile(const std::string& content, std::optional<Qel::VersionFileData>& versionFile);
    void ApplyUpdateVersion(const std::optional<Qel::UpdateVersion>& versionData);
    void SaveDlcCatalogNameList();

    // Content steps and hand-over; they come with the content system.
    void ApplyAddressablesRemotePath();
    platform::engine::Task<> InitializeAddressables();
    platform::engine::Task<> LoadSharedDependencyCatalog();
    bool StartLoadMainCatalogAsync();
    void StartLoadAOTAssemblies();
    platform::engine::Task<> LoadDll(std::string dllAddress);
    void CreateHotUpdateEntry();

    std::string versionPath;
    std::string identifier;
    std::optional<std::string> remotePath;
    std::string remoteVersionLink;
    std::optional<std::string> hotUpdateDllAddress;
    std::optional<std::string> catalogName = std::string();
    bool hasCatalogDependency = false;
    std::optional<std::vector<std::string>> dlcCatalogNameList;
    std::optional<std::vector<std::string>> metadataDllList;
    std::thread loadMetadataThread;
    // Posts work to the main thread.
    std::function<void(std::function<void()>)> syncContext;
    // Metadata image bytes by asset name, in the order added.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> metadataByteDic;
    const platform::reflection::Module* hotUpdateAssembly = nullptr;
    bool enableLogging = true;
    Stopwatch _totalSw;
    Stopwatch _stepSw;
    std::optional<Qel::GameSwitchConfig> gameSwitchConfig;
    bool _useFlatBundleOptimization = false;
    bool _networkDialogClosed = false;
    platform::engine::Ref<platform::engine::GameObject> reporter;
    platform::engine::Ref<platform::engine::GameObject> qaPoco;
    std::string _baseVersion;
    std::optional<bool> _isGrayTest;
    platform::engine::Ref<platform::engine::GameObject> gameNotice;
    bool _healthNoticeFinished = true;
};

ENGINE_JSON_FIELDS(GameLauncher::BuglyConfig, IOSAppId, IOSAppKey, AndroidAppId, AndroidAppKey, EnablePlugins)
