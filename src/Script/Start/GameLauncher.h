#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Script.AOT/PackageInfo/GameInfoStruct.h"
#include "Script.AOT/PackageInfo/GameSwitchConfig.h"
#include "Script.AOT/PackageInfo/UpdateVersion.h"
#include "Script.AOT/PackageInfo/VersionFileData.h"
#include "Script/Start/Stopwatch.h"
#include "Script/Start/WorkerThread.h"
#include "content/OperationHandle.h"
#include "content/TextAsset.h"
#include "engine/Component.h"
#include "engine/JsonUtility.h"
#include "engine/Ref.h"
#include "engine/Task.h"
#include "hotupdate/Assembly.h"
#include "hotupdate/VerifiedImage.h"
#include "net/HttpRequest.h"

// The launcher: the component of the first scene where the boot begins. Created by the scene (type name
// "GameLauncher"), it takes the objects `reporter`, `qaPoco` and `gameNotice` from the scene, and at its
// creation starts the boot sequence InitializeGame: the packaged build configuration, the version files
// (fetched without end through the network dialog), the crash-report client, the content paths, the
// content system and the catalogs, the metadata images and the hot-update assembly, and last the hand-over
// to the hot-update component "EntryScene" on the object "Entry".
//
// Main thread, but for the metadata worker (see loadMetadataThread). Failures are reported by log lines
// and end the boot quietly; the only thing shown to the user is the network dialog. The launcher survives
// scene loads, has no teardown and never restarts its boot; loading the first scene again creates a
// second launcher with a second boot.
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

    // How the boot stands, for the player: running, then handed over (the entry object holds its
    // hot-update component), finished without an entry (the last stage ran, but the entry object got no
    // component: the boot's later work, the main catalog among it, still goes on) or ended early. Main
    // thread.
    enum class BootState { Running, HandedOver, FinishedWithoutEntry, EndedEarly };
    BootState GetBootState() const { return _bootState; }
    // Why the boot ended early or without an entry: the error that ended it, or the step that could not go
    // on; empty while it runs and after a hand-over.
    const std::string& GetBootEndReason() const { return _bootEndReason; }

    // The launcher's join of address parts, also used by the launch background: the parts without "/" and
    // "\" at both ends, the empty ones (absent included) dropped, joined by "/". Pure.
    static std::string UrlCombine(const std::vector<std::optional<std::string>>& parts);
    // The pointer, version and switch files, and the launch background's version text, are small texts; a
    // larger answer is refused.
    static constexpr std::uint64_t VersionFileMaxBytes = 1 << 20;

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
    // The local-store key of the version folder, written by the version steps and read by the content steps.
    static constexpr const char* RemoteVersionLinkKey = "RemoteVersionLink";
    static constexpr int NetworkTimeoutSeconds = 10;
    static constexpr int NetworkMaxRetries = 3;
    static constexpr float NetworkRetryBaseDelay = 0.5f;
    static constexpr const char* GrayTestFileName = "grayTest";

    // The boot sequence. Stage 1 reads the flat-bundle flag (a missing or broken build configuration ends
    // the boot with its error) and awaits the version task of the layout; stage 2 (classic layout only) the
    // switches; stage 3 initialises the crash-report client, ends the boot when no content root was set or
    // the one set is not an http(s) address (an empty one is skipped by the path join; a refused one gets
    // an error line), stores the content paths and initialises the content system; stage 4 loads the
    // shared-dependency catalog; stage 5 starts the main catalog and the metadata images (an empty main
    // catalog name ends the boot) and awaits the hot-update assembly; stage 6 hands over. An error raised in
    // a stage ends the boot with the error logged.
    platform::engine::Task<> InitializeGame();
    // InitializeGame, noting how it ended in the boot state; its error is raised again.
    platform::engine::Task<> RunBoot();
    void EndBootEarly(std::string reason);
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
    // Seconds with two decimals, a half rounded away from zero as the wait line has it: 0.625 reads "0.63"
    // where printf's rounding to even gives "0.62".
    static std::string SecondsText(float seconds);

    // The packaged build configuration, or none when the resource is missing. Raises the mapper's error.
    std::optional<Qel::GameInfoStruct> LoadBuildConfig() const;

    // Version-file addresses and the fetch with retries.
    //
    // "iOS", "WebGL", else "Android".
    static std::string GetRunPlatform();
    // "Develop" for a debug build, else "Release".
    static std::string GetBuildType();
    // Whether a regular file "grayTest" is in the persistent data folder; asked once, then cached.
    bool GetIsGrayTest();
    // The build configuration's BaseVersion, or "1.0.0"; cached.
    std::string GetBaseVersion();
    // The pointer file's address with "?t=" + Unix seconds.
    std::string GetVersionLinkUrl();
    // GETs `url` until an attempt succeeds and runs `onSuccess` with that request, then ends: series of at
    // most three attempts with a random doubling back-off, the network dialog after each failed series, a
    // wait for its answer and a random pause before the next series. Never gives up. An error raised by
    // `onSuccess` ends the task with that error. Every request is disposed on every way out.
    // `firstAttempt`, when given, is a request for `url` sent already: the first attempt of the first series,
    // with its failure line and back-off like any other.
    platform::engine::Task<> SendWebRequestWithRetry(
        std::string url, std::function<void(platform::net::HttpRequest&)> onSuccess,
        std::unique_ptr<platform::net::HttpRequest> firstAttempt = nullptr);
    // Sends one attempt of a version-file fetch.
    static std::unique_ptr<platform::net::HttpRequest> SendVersionFileRequest(const std::string& url);

    // Version files.
    //
    // Classic layout: the pointer file, then "version.txt". Ends with the error of a "version.txt" that the
    // mapper rejects. When the store names the pointer's folder already (its version data was applied
    // before), "config.txt" is sent together with "version.txt", for LoadGameSwitchConfig to take.
    platform::engine::Task<> LoadVersionConfig();
    // Classic layout: "config.txt", taken from the early request when that one succeeded, else fetched by a
    // series of its own (the early failure, maybe long past, is dropped without a line); always ends with a
    // switch record.
    platform::engine::Task<> LoadGameSwitchConfig();
    // The address of a file in the version folder of the classic layout.
    std::string VersionFolderFileUrl(std::string_view fileName) const;
    // Flat layout: the pointer file is the version file. Ends also when it cannot be used (error line).
    platform::engine::Task<> LoadNewVersionConfig();
    bool TryApplyNewVersionFile(const std::string& content);
    bool TryParseNewVersionFile(const std::string& content, std::optional<Qel::VersionFileData>& versionFile);
    void ApplyUpdateVersion(const std::optional<Qel::UpdateVersion>& versionData);
    void SaveDlcCatalogNameList();

    // Content paths and catalog steps.
    //
    // The platform's file-path join: empty parts skipped, "/" put in only where the text so far does not
    // end with one, a part that begins with "/" starts the result again; nothing trimmed. Raises
    // std::invalid_argument for an absent part or one that holds a NUL.
    static std::string PathCombine(const std::vector<std::optional<std::string>>& parts);
    // Computes the content base and the remote path from `remotePath` (present), `identifier` and
    // `remoteVersionLink`, sets QelConfig::RemoteConfig::Path and stores the four path keys, saved once.
    void ApplyAddressablesRemotePath();
    // Initialises the content system (its outcome is not looked at), then the bundle router, and installs
    // the router as the internal-id transform.
    platform::engine::Task<> InitializeAddressables();
    // Loads "Catalog_Dependency" when the version data asks for it; ends whatever the outcome.
    platform::engine::Task<> LoadSharedDependencyCatalog();
    // False, after its error line, for an empty main catalog name; else writes 0 under "CatalogLoaded_" +
    // name, starts LoadMainCatalogCoroutine without waiting and gives true.
    bool StartLoadMainCatalogAsync();
    // The URL join of the stored "AddressablesBasePath" and "RemoteVersionLink".
    std::string GetCatalogBasePath();
    // Loads the main catalog and writes 1 or -1 under the key, saved; then its timing line.
    platform::engine::Task<> LoadMainCatalogCoroutine(std::string mainCatalogPath,
                                                      std::string mainCatalogLoadedFlagKey,
                                                      Stopwatch mainCatalogSw);

    // Metadata images, hot-update assembly, hand-over.
    //
    // Starts LoadAOTAssemblies without waiting.
    void StartLoadAOTAssemblies();
    // Starts every metadata load, then awaits them in list order, keeping the bytes by asset name (the
    // first of two assets of one name is kept, the second only warned about), and starts the worker once
    // the last has ended; nothing when the list is absent or empty.
    platform::engine::Task<> LoadAOTAssemblies();
    // The worker's body: registers every kept image in list order and posts one bare line per image to the
    // main thread; then empties the map.
    void LoadMetadataByte();
    // The hot-update assembly's bytes, loaded from the content key and checked for mapping (its signature
    // verified, written into its in-memory file) on a worker of the engine's pool, ahead of LoadDll, which
    // alone logs, maps and reports them.
    struct DllPrefetch {
        std::string dllAddress;
        platform::content::OperationHandle<platform::content::TextAsset> handle;
        std::optional<platform::hotupdate::VerifiedImage> image;
        // The check's error, raised again by the load.
        std::exception_ptr checkError;
        bool done = false;
    };
    // Starts the prefetch of `dllAddress` (logs nothing) and keeps it for LoadDll.
    void StartDllPrefetch(std::string dllAddress);
    platform::engine::Task<> PrefetchDll(std::shared_ptr<DllPrefetch> prefetch);
    // The checked image of a prefetch whose load succeeded; checked again at once when the trusted key
    // changed since. Raises the check's error.
    static platform::hotupdate::VerifiedImage TakeVerifiedImage(DllPrefetch& prefetch);
    // Loads the hot-update assembly (signed bytes, checked before anything is mapped) from the content
    // key, taking the prefetch of that key when one was started; failures are error lines and leave
    // `hotUpdateAssembly` as it was.
    platform::engine::Task<> LoadDll(std::string dllAddress);
    // Creates "Entry", kept across scene loads, with the component "EntryScene" of the hot-update assembly;
    // false when the component could not be added.
    bool CreateHotUpdateEntry();
    // Adds the hot-update assembly's component type of exactly this full name; false, after the bare error
    // line "找不到热更新脚本类型！", when there is none.
    bool AddComponent(const std::string& typeName,
                      const platform::engine::Ref<platform::engine::GameObject>& go);

    // Maintenance; nothing in the start-up layer calls them.
    //
    // Shows `gameNotice` for 1.5 s of unscaled time in the region "CN", else hides it. Raises the mapper's
    // error for a build configuration that cannot be parsed.
    void ShowHealthNotice();
    // Cleans the content system's bundle cache.
    platform::engine::Task<> ClearAddressablesCache();
    // Writes the loaded catalogs to the log: at most 50 keys per catalog, with their locations.
    void PrintCatalogContent();

    std::string versionPath;
    std::string identifier;
    std::optional<std::string> remotePath;
    std::string remoteVersionLink;
    std::optional<std::string> hotUpdateDllAddress;
    std::optional<std::string> catalogName = std::string();
    bool hasCatalogDependency = false;
    std::optional<std::vector<std::string>> dlcCatalogNameList;
    std::optional<std::vector<std::string>> metadataDllList;
    // Posts work to the main thread.
    std::function<void(std::function<void()>)> syncContext;
    // Metadata image bytes by asset name, in the order added. Filled on the main thread; from the start of
    // the worker on touched only by the worker.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> metadataByteDic;
    // The metadata worker (LoadMetadataByte), created at creation and started at most once. Declared after
    // what its body uses, so that it is joined before those go.
    std::optional<WorkerThread> loadMetadataThread;
    std::optional<platform::hotupdate::Assembly> hotUpdateAssembly;
    std::shared_ptr<DllPrefetch> _dllPrefetch;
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
    // "config.txt" sent early by LoadVersionConfig, until LoadGameSwitchConfig takes it.
    std::unique_ptr<platform::net::HttpRequest> _earlySwitchRequest;
    BootState _bootState = BootState::Running;
    std::string _bootEndReason;
};

ENGINE_JSON_FIELDS(GameLauncher::BuglyConfig, IOSAppId, IOSAppKey, AndroidAppId, AndroidAppKey, EnablePlugins)
