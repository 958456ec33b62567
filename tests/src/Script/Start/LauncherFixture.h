#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ContentServer/ContentServer.h"
#include "Script.AOT/Event/AOTEventCenter.h"
#include "Script.AOT/PackageInfo/BuildConfigReader.h"
#include "Script.AOT/UI/MessagePanel.h"
#include "Script.AOT/UI/UITypes.h"
#include "Script/ScriptTypes.h"
#include "Script/Start/BuiltinBundleRedirect.h"
#include "Script/Start/GameLauncher.h"
#include "Script/Start/RemoteConfig.h"
#include "Script/Start/VersionUrl.h"
#include "content/ContentSystem.h"
#include "crashreport/CrashReport.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/EngineSettings.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneManager.h"
#include "engine/Text.h"
#include "engine/UiTypes.h"
#include "engine/WallClock.h"
#include "hotupdate/AssemblyVerifier.h"
#include "hotupdate/RuntimeApi.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"
#include "support/PlayerTypes.h"
#include "support/ResetProcessState.h"

// Reaches the launcher's private members for the tests.
class GameLauncherTestAccess {
public:
    explicit GameLauncherTestAccess(GameLauncher& launcher) : _launcher(launcher) {}

    static std::string UrlCombine(const std::vector<std::optional<std::string>>& parts) {
        return GameLauncher::UrlCombine(parts);
    }
    static std::string PathCombine(const std::vector<std::optional<std::string>>& parts) {
        return GameLauncher::PathCombine(parts);
    }
    static std::string GetRunPlatform() { return GameLauncher::GetRunPlatform(); }
    static std::string SecondsText(float seconds) { return GameLauncher::SecondsText(seconds); }
    static std::string GetBuildType() { return GameLauncher::GetBuildType(); }
    std::string GetVersionLinkUrl() { return _launcher.GetVersionLinkUrl(); }
    bool GetIsGrayTest() { return _launcher.GetIsGrayTest(); }
    std::string GetBaseVersion() { return _launcher.GetBaseVersion(); }
    void SetVersionPath(std::string path) { _launcher.versionPath = std::move(path); }

    // Starts a fetch owned by the launcher; `onSuccess` gets the body.
    void StartFetch(std::string url, std::function<void(const std::string&)> onSuccess) {
        _launcher.StartCoroutine(_launcher.SendWebRequestWithRetry(
            std::move(url), [onSuccess = std::move(onSuccess)](platform::net::HttpRequest& request) {
                onSuccess(request.Text());
            }));
    }
    void StartFetchThatThrows(std::string url) {
        _launcher.StartCoroutine(_launcher.SendWebRequestWithRetry(
            std::move(url),
            [](platform::net::HttpRequest&) { throw std::runtime_error("the action failed"); }));
    }

    const std::optional<std::string>& remotePath() const { return _launcher.remotePath; }
    const std::string& remoteVersionLink() const { return _launcher.remoteVersionLink; }
    const std::optional<std::string>& hotUpdateDllAddress() const { return _launcher.hotUpdateDllAddress; }
    const std::optional<std::string>& catalogName() const { return _launcher.catalogName; }
    bool hasCatalogDependency() const { return _launcher.hasCatalogDependency; }
    const std::optional<std::vector<std::string>>& dlcCatalogNameList() const {
        return _launcher.dlcCatalogNameList;
    }
    const std::optional<std::vector<std::string>>& metadataDllList() const {
        return _launcher.metadataDllList;
    }
    const std::optional<Qel::GameSwitchConfig>& gameSwitchConfig() const {
        return _launcher.gameSwitchConfig;
    }
    bool useFlatBundleOptimization() const { return _launcher._useFlatBundleOptimization; }
    // Created at creation; started or not.
    bool HasMetadataWorker() const { return _launcher.loadMetadataThread.has_value(); }
    bool IsMetadataWorkerStarted() const {
        return _launcher.loadMetadataThread && _launcher.loadMetadataThread->IsStarted();
    }
    const std::optional<platform::hotupdate::Assembly>& hotUpdateAssembly() const {
        return _launcher.hotUpdateAssembly;
    }

    // Maintenance.
    void SetGameNotice(platform::engine::Ref<platform::engine::GameObject> notice) {
        _launcher.gameNotice = std::move(notice);
    }
    void ShowHealthNotice() { _launcher.ShowHealthNotice(); }
    bool healthNoticeFinished() const { return _launcher._healthNoticeFinished; }
    void StartClearAddressablesCache() { _launcher.StartCoroutine(_launcher.ClearAddressablesCache()); }
    void PrintCatalogContent() { _launcher.PrintCatalogContent(); }

private:
    GameLauncher& _launcher;
};

namespace launcher_test {

namespace fs = std::filesystem;
using platform::engine::LogLevel;
using platform::engine::LogLine;

inline constexpr const char* Tree = "/zub/Android/com.fensdk.trelk.a1/Release/AARes";
// A content root where nothing listens (a closed port on the loopback): every content request of a boot
// that only tests the version files is refused at once.
inline constexpr const char* ClosedContentRoot = "http://127.0.0.1:1/content";
// The line with which the content steps begin, for ClosedContentRoot on a release build.
inline std::string ContentPathLine(const std::string& platform = "Android",
                                   const std::string& folder = "ver12") {
    return std::string("I [GameLauncher] Addressables加载路径：") + ClosedContentRoot + "/" + platform +
           "/com.fensdk.trelk.a1/Release/AARes/" + folder;
}
// The last line of a boot that reached the hand-over.
inline constexpr const char* HandOverLine =
    "I [GameLauncher] [耗时] GameLauncher总耗时: <n>ms，游戏启动流程结束";

// The wall time of every launcher test (LauncherFixture fixes it): 2025-01-02 03:04:05 UTC.
inline const platform::engine::WallClock::TimePoint FixedWallTime{std::chrono::seconds(1735787045)};

// A line as the tests compare it: "I ", "W " or "E ", then the text with the time stamp of a launcher or
// catalog-cache line dropped (the stamp of the fixed wall time; a line without it keeps its text, so it
// cannot match),
// the "?t=" value shown as <t> and a timing's milliseconds (": " digits "ms") as <n>.
inline std::string Normalise(const LogLine& line) {
    std::string text = line.text;
    const std::string stamp = " " + platform::engine::WallClock::LogTimeStamp();
    if ((text.starts_with("[GameLauncher] ") || text.starts_with("[CatalogLoader] ")) &&
        text.ends_with(stamp))
        text.resize(text.size() - stamp.size());
    if (auto query = text.find("?t="); query != std::string::npos) {
        auto end = query + 3;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > query + 3)
            text.replace(query + 3, end - query - 3, "<t>");
    }
    if (text.find("[耗时] ") != std::string::npos) {
        for (auto colon = text.find(": "); colon != std::string::npos; colon = text.find(": ", colon + 1)) {
            auto end = colon + 2;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            if (end > colon + 2 && text.compare(end, 2, "ms") == 0) {
                text.replace(colon + 2, end - colon - 2, "<n>");
                break;
            }
        }
    }
    const char* level = line.level == LogLevel::Info ? "I " : line.level == LogLevel::Warning ? "W " : "E ";
    return level + text;
}

// An engine with the player's types, resources and a local content server that the version root points
// at. Each test writes the build configuration and the served files it needs.
class LauncherFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::RegisterPlayerTypes("Tests");
        test_support::ResetProcessState();
        platform::engine::WallClock::FixForTests(FixedWallTime);

        for (const char* resource : {"scenes.json", "scenes/Launch.json", "messagePanel.json"})
            CopyResource(resource);
        platform::engine::EngineSettings::Current().testNetworkTimeoutSeconds = 2;
        fs::create_directories(Served());
        _server = std::make_unique<tools::ContentServer>(Served());
        _server->Start();
        VersionUrl::OverrideUrl(_server->BaseUrl() + "/zub");
    }

    void TearDown() override {
        platform::engine::Engine::ResetForTests();
        // Ending the tasks disposed every request they held.
        EXPECT_FALSE(platform::net::HttpClient::Instance().HasPendingWork());
        test_support::ResetProcessState();
        _server.reset();
    }

    fs::path Served() const { return _scope.Folder() / "served"; }
    fs::path DataFolder() const { return _scope.Folder() / "data"; }
    std::string BaseUrl() const { return _server->BaseUrl(); }
    // The version tree's address: the version root, the segments of a release build on Android, "AARes".
    std::string TreeUrl() const { return BaseUrl() + Tree; }

    void WriteResource(std::string_view name, std::string_view text) const {
        _scope.WriteResource(name, text);
    }
    void WriteBuildConfig(std::string_view json) const { WriteResource("buildconfig.json", json); }
    void WriteBuglyConfig(std::string_view json) const { WriteResource("buglyconfig.json", json); }
    void WriteServed(const std::string& path, std::string_view text) const {
        auto file = Served() / fs::path(path).relative_path();
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // The classic tree: pointer file naming `folder`, and "version.txt" and "config.txt" in it.
    void WriteClassicTree(std::string_view pointer, const std::string& folder, std::string_view version,
                          std::string_view config) const {
        WriteServed(std::string(Tree) + "/baseVersion1.0.0.txt", pointer);
        WriteServed(std::string(Tree) + "/" + folder + "/version.txt", version);
        WriteServed(std::string(Tree) + "/" + folder + "/config.txt", config);
    }
    void WriteFlatFile(std::string_view text) const {
        WriteServed(std::string(Tree) + "/baseVersion1.0.0.txt", text);
    }
    void WriteGrayTestMarker() const { std::ofstream(DataFolder() / "grayTest") << ""; }

    void LoadFirstScene() { platform::engine::SceneManager::LoadScene(0); }
    // Runs frames until a line equal to `normalised` was written; false after a minute of game time.
    bool RunUntilLine(const std::string& normalised, double maxSeconds = 60) {
        return platform::engine::Engine::RunUntil([&] { return HasLine(normalised); }, maxSeconds);
    }
    // Runs frames until the content steps have begun.
    bool RunUntilContentSteps() {
        return platform::engine::Engine::RunUntil(
            [&] { return !LinesFrom("I [GameLauncher] Addressables加载路径：").empty(); });
    }
    bool HasLine(const std::string& normalised) const {
        for (const auto& line : _log.Lines())
            if (Normalise(line) == normalised)
                return true;
        return false;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& line : _log.Lines())
            lines.push_back(Normalise(line));
        return lines;
    }
    // The lines up to the first one equal to `last`, that one included; all lines when none is.
    std::vector<std::string> LinesThrough(const std::string& last) const {
        auto lines = Lines();
        auto end = std::find(lines.begin(), lines.end(), last);
        if (end != lines.end())
            ++end;
        return {lines.begin(), end};
    }
    // The lines from the first one that starts with `first`.
    std::vector<std::string> LinesFrom(const std::string& first) const {
        auto lines = Lines();
        auto begin = std::find_if(lines.begin(), lines.end(),
                                  [&](const auto& line) { return line.starts_with(first); });
        return {begin, lines.end()};
    }
    std::string LastLine() const {
        auto lines = Lines();
        return lines.empty() ? std::string() : lines.back();
    }
    std::vector<std::string> RawTexts() const { return _log.Texts(); }
    void ClearLog() { _log.Clear(); }

    GameLauncher& Launcher() const {
        auto object = platform::engine::GameObject::Find("GameLauncher");
        EXPECT_TRUE(object);
        return *object->GetComponent<GameLauncher>();
    }
    // Paths the server was asked for, in order, without query strings.
    std::vector<std::string> RequestedPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : _server->Requests())
            paths.push_back(request.path);
        return paths;
    }
    tools::ContentServer& Server() { return *_server; }

    // The network dialog, while it is open.
    static bool IsDialogOpen() {
        return static_cast<bool>(platform::engine::GameObject::Find("MessagePanel"));
    }
    static std::string DialogText(const char* objectName) {
        auto object = platform::engine::GameObject::Find(objectName);
        return object ? object->GetComponent<platform::engine::Text>()->text : std::string("<none>");
    }
    // "Confirm", "Cancel" or "Close".
    static void PressDialogButton(const char* objectName) {
        auto object = platform::engine::GameObject::Find(objectName);
        ASSERT_TRUE(object) << objectName;
        object->GetComponent<platform::engine::Button>()->Press();
    }

private:
    void CopyResource(const char* name) const {
        std::ifstream file(fs::path(REPO_RESOURCES) / name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        _scope.WriteResource(name, text);
    }

    platform::engine::EngineTestScope _scope;
    platform::engine::LogCapture _log;
    std::unique_ptr<tools::ContentServer> _server;
};

}  // namespace launcher_test
