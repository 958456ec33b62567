#include "Script/Start/GameLauncher.h"

#include <string>

#include <fmt/format.h>

#include "Script.AOT/PackageInfo/BuildConfigReader.h"
#include "Script/AOTEventRegister.h"
#include "Script/Start/VersionUrl.h"
#include "crashreport/CrashReport.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/MainThreadContext.h"
#include "engine/PlayerPrefs.h"
#include "engine/Resources.h"
#include "engine/SceneFields.h"
#include "engine/WallClock.h"
#include "net/HttpAddress.h"

namespace {

using platform::engine::JsonException;
using platform::engine::JsonUtility;

std::string LauncherLine(std::string_view message) {
    return fmt::format("[GameLauncher] {} {}", message, platform::engine::WallClock::LogTimeStamp());
}

GameLauncher::BuglyConfig ParseBuglyConfig(const std::string& text) {
    std::optional<GameLauncher::BuglyConfig> config;
    try {
        config = JsonUtility::FromJson<GameLauncher::BuglyConfig>(text);
    } catch (const JsonException& error) {
        // The parser quotes the text where it stopped, which may be a piece of the application key.
        std::string message = error.what();
        if (auto quote = message.find("; last read:"); quote != std::string::npos)
            message.erase(quote);
        throw JsonException(message);
    }
    // A value record: text without a JSON value is as broken as text that is not JSON.
    if (!config)
        throw JsonException("the text holds no JSON value");
    return *config;
}

}  // namespace

GameLauncher::GameLauncher() : versionPath(VersionUrl::Url), identifier(VersionUrl::Identifier) {}

void GameLauncher::ApplySceneFields(const platform::engine::SceneFields& fields) {
    reporter = fields.GetObject("reporter");
    qaPoco = fields.GetObject("qaPoco");
    gameNotice = fields.GetObject("gameNotice");
}

void GameLauncher::Awake() {
    DontDestroyOnLoad(this);
    _totalSw = Stopwatch::StartNew();
    _stepSw = Stopwatch();
    Log("开始游戏启动流程");
    try {
        TryShowReporter();
    } catch (const std::exception& error) {
        EndBootEarly(error.what());
        throw;
    }
    syncContext = &platform::engine::MainThreadContext::Post;
    loadMetadataThread.emplace([this] { LoadMetadataByte(); });
    StartCoroutine(RunBoot());
}

platform::engine::Task<> GameLauncher::RunBoot() {
    try {
        co_await InitializeGame();
    } catch (const std::exception& error) {
        EndBootEarly(error.what());
        throw;
    }
}

void GameLauncher::EndBootEarly(std::string reason) {
    _bootState = BootState::EndedEarly;
    _bootEndReason = std::move(reason);
}

void GameLauncher::TryShowReporter() {
    if (!reporter)
        return;
    auto config = LoadBuildConfig();
    if (!config)
        return;
    if (config->Test || GetIsGrayTest()) {
        reporter->SetActive(true);
        Log("已激活Reporter");
        if (qaPoco) {
            qaPoco->SetActive(true);
            Log("已激活QAPoco");
        }
    }
}

platform::engine::Task<> GameLauncher::InitializeGame() {
    // Stage 1: version data, in the layout that the build configuration chooses.
    if (GetIsGrayTest())
        platform::engine::Log::Info("【灰度测试包】");
    _useFlatBundleOptimization = Qel::BuildConfigReader::GetUseFlatBundle();
    Log(fmt::format("扁平化Bundle优化: {0}", BoolText(_useFlatBundleOptimization)));
    // The version data is followed by the first use of the local store: its file is opened meanwhile.
    platform::engine::PlayerPrefs::OpenAhead();
    if (_useFlatBundleOptimization) {
        co_await LoadNewVersionConfig();
    } else {
        co_await LoadVersionConfig();
        // Stage 2: the switches arrive separately only in the classic layout.
        co_await LoadGameSwitchConfig();
    }

    // Stage 3: content setup.
    InitBugly();
    if (!remotePath) {
        EndBootEarly("the version data names no content root (remotePath)");
        co_return;
    }
    // The server names the content root: it may point at its own kind of address only, never at local files.
    if (!remotePath->empty() && !platform::net::IsHttpAddress(*remotePath)) {
        LogError("远程资源根地址不是 http 或 https 地址，无法继续启动流程: " + *remotePath);
        EndBootEarly("the content root is no http or https address: " + *remotePath);
        co_return;
    }
    ApplyAddressablesRemotePath();
    co_await InitializeAddressables();

    // Stage 4: the shared-dependency catalog, which holds what the next stage loads.
    co_await LoadSharedDependencyCatalog();

    // Stage 5: the main catalog and the metadata images are started and never waited for. The hot-update
    // assembly, which the hand-over waits for, is read and checked meanwhile (the main catalog's flag is
    // saved first), unless the boot ends here.
    if (catalogName && !catalogName->empty())
        StartDllPrefetch(hotUpdateDllAddress.value_or(""));
    if (!StartLoadMainCatalogAsync()) {
        EndBootEarly("the version data names no main catalog (catalogName)");
        co_return;
    }
    StartLoadAOTAssemblies();
    _stepSw.Restart();
    co_await LoadDll(hotUpdateDllAddress.value_or(""));

    // Stage 6: hand-over.
    Log(fmt::format("[耗时] 加载热更DLL: {0}ms", _stepSw.ElapsedMilliseconds()));
    Log(fmt::format("[耗时] GameLauncher总耗时: {0}ms，游戏启动流程结束", _totalSw.ElapsedMilliseconds()));
    const bool handedOver = CreateHotUpdateEntry();
    AOTEventRegister::Subscribe();
    if (handedOver) {
        _bootState = BootState::HandedOver;
    } else {
        _bootState = BootState::FinishedWithoutEntry;
        _bootEndReason = "the hot-update assembly has no entry component (EntryScene)";
    }
}

void GameLauncher::InitBugly() {
    if (!gameSwitchConfig || !gameSwitchConfig->enableBugly) {
        Log("Bugly 已被远程配置关闭，跳过初始化");
        return;
    }
    auto text = platform::engine::Resources::LoadText("buglyconfig");
    if (!text) {
        LogError("未找到 buglyconfig.json 配置文件");
        return;
    }
    BuglyConfig config = ParseBuglyConfig(*text);
    platform::crashreport::CrashReport::Init(config.AndroidAppId, config.AndroidAppKey);
    Log("bugly初始化成功 (Android)");
    platform::crashreport::CrashReport::EnableUncaughtErrorCapture();
}

void GameLauncher::Log(std::string_view message) const {
    if (enableLogging)
        platform::engine::Log::Info(LauncherLine(message));
}

void GameLauncher::LogWarning(std::string_view message) const {
    platform::engine::Log::Warning(LauncherLine(message));
}

void GameLauncher::LogError(std::string_view message) const {
    platform::engine::Log::Error(LauncherLine(message));
}

const char* GameLauncher::BoolText(bool value) {
    return value ? "True" : "False";
}

std::optional<Qel::GameInfoStruct> GameLauncher::LoadBuildConfig() const {
    return Qel::ReadBuildConfigResource();
}
