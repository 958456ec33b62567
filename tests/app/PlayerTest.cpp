// The real player executable against a content_server process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ContentServer/ContentServer.h"
#include "ContentServer/PortHold.h"
#include "hotupdate/AssemblySignature.h"
#include "support/ChildProcess.h"
#include "support/MetadataImageBuilder.h"
#include "support/PackCatalog.h"
#include "support/TerminalProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

constexpr const char* Tree = "zub/Android/com.fensdk.trelk.a1/Release/AARes";
// The first line of the content steps.
constexpr const char* ContentStepsLine = "Addressables加载路径：";

// A console line as the tests compare it: "[info] [GameLauncher] message 20250101_12_00_00" becomes
// "info message".
std::string Message(const std::string& line) {
    auto level = line.substr(1, line.find(']') - 1);
    std::string text = line.substr(line.find(']') + 2);
    const std::string prefix = "[GameLauncher] ";
    if (text.starts_with(prefix) && text.size() > prefix.size() + 18 && text[text.size() - 18] == ' ')
        text = text.substr(prefix.size(), text.size() - prefix.size() - 18);
    // The values that change from run to run.
    if (auto query = text.find("?t="); query != std::string::npos)
        text.erase(query);
    if (auto digits = text.rfind(": "); text.ends_with("ms") && digits != std::string::npos)
        text = text.substr(0, digits + 2) + "<n>ms";
    return level + " " + text;
}

using test_support::ChildProcess;
using test_support::TerminalProcess;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        _folder =
            fs::path(::testing::TempDir()) / ("player_test_" + std::to_string(getpid()) + "_" + test->name());
        fs::remove_all(_folder);
        fs::create_directories(_folder);
        fs::copy(REPO_RESOURCES, _folder / "resources", fs::copy_options::recursive);
        fs::create_directories(_folder / "served");
        _server.emplace(std::vector<std::string>{CONTENT_SERVER_EXECUTABLE, "--root",
                                                 (_folder / "served").string(), "--fault", "/content/*=stall",
                                                 "--port-file", (_folder / "port").string()});
        for (int tries = 0; tries < 500 && !fs::exists(_folder / "port"); ++tries)
            std::this_thread::sleep_for(10ms);
        std::ifstream(_folder / "port") >> _port;
        ASSERT_GT(_port, 0);
    }
    void TearDown() override {
        _server.reset();
        fs::remove_all(_folder);
    }

    void Write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((_folder / relative).parent_path());
        std::ofstream(_folder / relative, std::ios::binary | std::ios::trunc) << text;
    }
    void Serve(const std::string& path, const std::string& text) const {
        Write(fs::path("served") / path, text);
    }

    ChildProcess StartPlayer(std::vector<std::string> extra = {}) const {
        std::vector<std::string> arguments = {PLAYER_EXECUTABLE,
                                              "--resources",
                                              (_folder / "resources").string(),
                                              "--data",
                                              (_folder / "data").string(),
                                              "--version-root",
                                              "http://127.0.0.1:" + std::to_string(_port) + "/zub",
                                              "--test-network-timeout",
                                              "2"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return ChildProcess(std::move(arguments));
    }

    static std::vector<std::string> Messages(const std::vector<std::string>& lines) {
        std::vector<std::string> messages;
        for (const auto& line : lines)
            messages.push_back(Message(line));
        return messages;
    }
    static void ExpectCleanExit(ChildProcess& player) {
        auto status = player.Wait(10s);
        ASSERT_TRUE(status) << "the player did not quit";
        ASSERT_TRUE(WIFEXITED(*status)) << *status;
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }

    fs::path _folder;
    std::optional<ChildProcess> _server;
    // The content root of a boot that only tests the version files: its requests stall, so that a boot
    // that waits for the shared-dependency catalog neither goes on nor ends while the test looks.
    std::string StalledContentRoot() const {
        return "http://127.0.0.1:" + std::to_string(_port) + "/content";
    }

    int _port = 0;
};

TEST_F(PlayerTest, BootsTheClassicLayoutAndQuitsCleanlyOnSigterm) {
    const std::string version =
        std::string(R"({"remotePath": ")") + StalledContentRoot() + R"(", "hasCatalogDependency": true})";
    Serve(std::string(Tree) + "/baseVersion1.0.0.txt", "ver12\n");
    Serve(std::string(Tree) + "/ver12/version.txt", version);
    Serve(std::string(Tree) + "/ver12/config.txt", R"({"enableBugly": true})");
    auto player = StartPlayer();

    auto lines = player.ReadUntil(ContentStepsLine, 30s);
    ASSERT_TRUE(lines) << "the boot did not reach the content steps";
    std::string tree = "http://127.0.0.1:" + std::to_string(_port) + "/" + Tree;
    EXPECT_THAT(Messages(*lines), ElementsAreArray(std::vector<std::string>{
                                      "info 开始游戏启动流程",
                                      "info 扁平化Bundle优化: False",
                                      "info 获取底层版本指向文件：" + tree + "/baseVersion1.0.0.txt",
                                      "info 远程当前指向的版本：ver12",
                                      "info 获取远程配置文件：" + tree + "/ver12/version.txt",
                                      "info 版本文件内容：" + version,
                                      std::string("info [耗时] 获取版本配置: <n>ms"),
                                      "info 获取远程开关配置文件：" + tree + "/ver12/config.txt",
                                      std::string("info 远程开关配置加载成功: enableBugly=True"),
                                      std::string("info [耗时] 获取远程开关配置: <n>ms"),
                                      std::string("info bugly初始化成功 (Android)"),
                                      std::string("info ") + ContentStepsLine + StalledContentRoot() +
                                          "/Android/com.fensdk.trelk.a1/Release/AARes/ver12",
                                  }));
    player.Signal(SIGTERM);
    ExpectCleanExit(player);
    EXPECT_TRUE(fs::is_directory(_folder / "data" / "CrashReports"));
}

TEST_F(PlayerTest, BootsTheFlatLayoutAsAnIosBuild) {
    Write("resources/buildconfig.json", R"({"UseFlatBundle": true})");
    Serve("zub/iOS/com.fensdk.trelk.a1/Release/AARes/baseVersion1.0.0.txt",
          std::string(R"({"remoteVersionLink": "ver12", "version": {"remotePath": ")") +
              StalledContentRoot() +
              R"(", "hasCatalogDependency": true}, "config": {"enableBugly": false}})");
    auto player = StartPlayer({"--platform", "iOS"});

    auto lines = player.ReadUntil(ContentStepsLine, 30s);
    ASSERT_TRUE(lines) << "the boot did not reach the content steps";
    auto messages = Messages(*lines);
    ASSERT_EQ(messages.size(), 7u) << ::testing::PrintToString(messages);
    EXPECT_EQ(messages[1], "info 扁平化Bundle优化: True");
    EXPECT_EQ(messages[3], "info 新版版本文件解析成功：ver12");
    EXPECT_EQ(messages[5], "info Bugly 已被远程配置关闭，跳过初始化");
    player.Signal(SIGINT);
    ExpectCleanExit(player);
}

// With the server down the fetch goes on without end (the dialog waits for an answer); a signal still quits.
TEST_F(PlayerTest, KeepsTryingWhileTheServerIsDownAndQuitsOnSigint) {
    _server.reset();
    const tools::PortHold down(_port);
    auto player = StartPlayer();

    auto lines = player.ReadUntil("网络请求失败（3/3）", 30s);
    ASSERT_TRUE(lines);
    EXPECT_THAT(lines->back(), ::testing::HasSubstr("结果：ConnectionError"));
    // Nobody can answer the dialog without a terminal: the player says so, once, and waits on.
    EXPECT_EQ(player.ReadLine(10s),
              "player: a dialog waits for an answer (\"网络异常\" \"网络连接失败，请检查网络后重试。\"), and "
              "nobody "
              "can answer it without a terminal: run the player in a terminal to answer it");
    EXPECT_EQ(player.ReadLine(1500ms), std::nullopt);
    player.Signal(SIGINT);
    ExpectCleanExit(player);
}

// Without a terminal a boot that ends before the hand-over ends the player, with the reason.
struct EarlyEnd {
    const char* name;
    const char* buildConfig;
    const char* version;
    const char* reason;
};
void PrintTo(const EarlyEnd& end, std::ostream* out) {
    *out << end.name;
}
const EarlyEnd EarlyEnds[] = {
    {"NoBuildConfiguration", nullptr, R"({"remotePath": "http://127.0.0.1:1/content"})",
     "buildconfig.json 不存在，请确保打包流程正确执行"},
    {"NoContentRoot", "{}", "{}", "the version data names no content root (remotePath)"},
    {"NoMainCatalog", "{}", R"({"remotePath": "http://127.0.0.1:1/content", "catalogName": ""})",
     "the version data names no main catalog (catalogName)"},
};

class PlayerEarlyEndTest : public PlayerTest, public ::testing::WithParamInterface<EarlyEnd> {};

TEST_P(PlayerEarlyEndTest, WithoutATerminalExitsWithThreeAndTheReason) {
    const auto& end = GetParam();
    if (end.buildConfig)
        Write("resources/buildconfig.json", end.buildConfig);
    else
        fs::remove(_folder / "resources" / "buildconfig.json");
    Serve(std::string(Tree) + "/baseVersion1.0.0.txt", "ver12");
    Serve(std::string(Tree) + "/ver12/version.txt", end.version);
    Serve(std::string(Tree) + "/ver12/config.txt", R"({"enableBugly": false})");
    auto player = StartPlayer();

    auto lines = player.ReadUntil("player: ", 30s);
    ASSERT_TRUE(lines) << "the player said nothing of the end of the boot";
    EXPECT_EQ(lines->back(), std::string("player: the boot ended before the hand-over: ") + end.reason);
    auto status = player.Wait(10s);
    ASSERT_TRUE(status && WIFEXITED(*status)) << "the player did not quit";
    EXPECT_EQ(WEXITSTATUS(*status), 3);
}

INSTANTIATE_TEST_SUITE_P(Boots, PlayerEarlyEndTest, ::testing::ValuesIn(EarlyEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// A boot that reaches its last stage without an entry component leaves later work running (the main
// catalog): without a terminal the player says so once and stays until it is stopped.
TEST_F(PlayerTest, WithoutATerminalABootWithoutAnEntryIsNamedAndThePlayerStays) {
    Serve(std::string(Tree) + "/baseVersion1.0.0.txt", "ver12");
    Serve(
        std::string(Tree) + "/ver12/version.txt",
        R"({"remotePath": "http://127.0.0.1:)" + std::to_string(_port) + R"(/cdn", "catalogName": "main"})");
    Serve(std::string(Tree) + "/ver12/config.txt", R"({"enableBugly": false})");
    auto player = StartPlayer();

    auto lines = player.ReadUntil("player: ", 30s);
    ASSERT_TRUE(lines) << "the player said nothing of the end of the boot";
    EXPECT_EQ(lines->back(),
              "player: the boot finished without a hand-over: the hot-update assembly has no entry component "
              "(EntryScene); nothing will quit the player: stop it with SIGINT or SIGTERM");
    EXPECT_FALSE(player.Wait(500ms)) << "the player quit by itself";
    player.Signal(SIGTERM);
    ExpectCleanExit(player);
}

// On a terminal the player keeps waiting after such a boot, until the person ends its input.
TEST_F(PlayerTest, OnATerminalABootThatEndedEarlyWaitsForThePerson) {
    fs::remove(_folder / "resources" / "buildconfig.json");
    TerminalProcess player({PLAYER_EXECUTABLE, "--resources", (_folder / "resources").string(), "--data",
                            (_folder / "data").string()});

    EXPECT_TRUE(player.ReadUntil("buildconfig.json 不存在", 1)) << player.Screen();
    EXPECT_EQ(player.Wait(1500ms), std::nullopt) << player.Screen();
    player.Type("\x04");
    auto status = player.Wait(10s);
    ASSERT_TRUE(status && WIFEXITED(*status)) << player.Screen();
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// The player on a terminal (a pseudo-terminal here) with the server down: the network dialog is written to
// the terminal, a typed answer starts a new series, and the end of input quits the player.
TEST_F(PlayerTest, OnATerminalAPersonAnswersTheNetworkDialog) {
    _server.reset();
    const tools::PortHold down(_port);
    TerminalProcess player({PLAYER_EXECUTABLE, "--resources", (_folder / "resources").string(), "--data",
                            (_folder / "data").string(), "--version-root",
                            "http://127.0.0.1:" + std::to_string(_port) + "/zub", "--test-network-timeout",
                            "2"});

    EXPECT_TRUE(player.ReadUntil("网络连接失败，请检查网络后重试。", 1)) << player.Screen();
    EXPECT_TRUE(player.ReadUntil("确定", 1)) << player.Screen();
    player.Type("1\n");
    EXPECT_TRUE(player.ReadUntil("网络请求失败（1/3）", 2)) << player.Screen();
    player.Type("\x04");

    auto status = player.Wait(10s);
    ASSERT_TRUE(status) << "the player did not quit at the end of input\n" << player.Screen();
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST_F(PlayerTest, AMissingSceneListEndsThePlayerWithAnError) {
    fs::remove(_folder / "resources" / "scenes.json");
    auto player = StartPlayer();

    auto line = player.ReadLine(10s);
    ASSERT_TRUE(line);
    EXPECT_THAT(*line, ::testing::StartsWith("player: "));
    auto status = player.Wait(10s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
}

TEST_F(PlayerTest, HelpListsTheSettingsAndTheExitCodesAndExitsZero) {
    auto player = ChildProcess({PLAYER_EXECUTABLE, "--help"}, ChildProcess::Output::Read);
    std::string help;
    while (auto line = player.ReadOutputLine(10s))
        help += *line + "\n";
    EXPECT_THAT(help, ::testing::HasSubstr("--version-root"));
    EXPECT_THAT(help, ::testing::HasSubstr("Exit codes:"));
    EXPECT_THAT(help, ::testing::HasSubstr("  3  without a terminal: the boot ended before the hand-over"));
    ExpectCleanExit(player);
}

TEST_F(PlayerTest, AUsageErrorExitsWithTwo) {
    auto bad = ChildProcess({PLAYER_EXECUTABLE, "--platform", "Symbian"});
    auto status = bad.Wait(10s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 2);
}

// Complete boots of the player with the sample hot-update module against a local content server that
// records its requests: the shared-dependency catalog holds the signed module and two metadata images, the
// main catalog a text. The sample's entry component quits the player once the main catalog has loaded.
class PlayerBootTest : public ::testing::Test {
protected:
    static constexpr const char* ContentTree = "cdn/Android/com.fensdk.trelk.a1/Release/AARes";

    void SetUp() override {
        auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        _folder = fs::path(::testing::TempDir()) /
                  ("player_boot_test_" + std::to_string(getpid()) + "_" + test->name());
        fs::remove_all(_folder);
        fs::create_directories(_folder / "served");
        fs::copy(REPO_RESOURCES, _folder / "resources", fs::copy_options::recursive);
        _server = std::make_unique<tools::ContentServer>(_folder / "served");
        _server->Start();
        WriteContent();
    }
    void TearDown() override {
        _server.reset();
        fs::remove_all(_folder);
    }

    static const platform::hotupdate::SigningKey& Key() {
        static const platform::hotupdate::SigningKey key = platform::hotupdate::GenerateSigningKey();
        return key;
    }
    std::string BaseUrl() const { return _server->BaseUrl(); }

    void Write(const fs::path& file, const std::vector<std::uint8_t>& bytes) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Write(const fs::path& file, const std::string& text) const {
        Write(file, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    static std::vector<std::uint8_t> MetadataImage(const std::string& name, std::uint8_t mark) {
        platform::hotupdate::MetadataImageRecipe recipe;
        recipe.moduleName = name;
        recipe.mvid.fill(mark);
        return platform::hotupdate::BuildMetadataImage(recipe).bytes;
    }
    // A catalog into the version folder "ver12", its bundles beside the catalogs' folders.
    void Pack(const std::string& catalog, const std::vector<test_support::PackedAsset>& assets) const {
        test_support::PackCatalog(catalog, assets,
                                  test_support::PackPlaces::InVersionFolder(
                                      _folder / "pack", _folder / "served" / ContentTree / "ver12",
                                      BaseUrl() + "/" + ContentTree + "/ver12"));
    }
    void WriteContent() const {
        Write(_folder / "served" / Tree / "baseVersion1.0.0.txt", std::string("ver12"));
        Write(_folder / "served" / Tree / "ver12/version.txt",
              R"({"remotePath": ")" + BaseUrl() +
                  R"(/cdn", "dllAddress": "HotUpdate.dll", "catalogName": "Catalog_Main",)"
                  R"( "hasCatalogDependency": true, "metadataDllList": ["mscorlib.dll", "System.dll"]})");
        Write(_folder / "served" / Tree / "ver12/config.txt", std::string(R"({"enableBugly": false})"));
        std::ifstream module(SAMPLE_HOTUPDATE_MODULE, std::ios::binary);
        std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(module),
                                        std::istreambuf_iterator<char>()};
        ASSERT_FALSE(image.empty());
        Pack("Catalog_Dependency",
             {{"HotUpdate.dll", "HotUpdate.dll", platform::hotupdate::SignImage(image, Key().privateKeyPem)},
              {"mscorlib.dll", "mscorlib.dll", MetadataImage("mscorlib.dll", 1)},
              {"System.dll", "System.dll", MetadataImage("System.dll", 2)}});
        Pack("Catalog_Main", {{"Texts/hello", "hello", std::vector<std::uint8_t>{'h', 'i'}}});
    }

    std::vector<std::string> PlayerArguments() const {
        return {PLAYER_EXECUTABLE,
                "--resources",
                (_folder / "resources").string(),
                "--data",
                (_folder / "data").string(),
                "--version-root",
                BaseUrl() + "/zub",
                "--test-network-timeout",
                "2",
                "--hotupdate-public-key",
                platform::hotupdate::ToHex(Key().publicKey)};
    }
    // Runs the player, with `extra` arguments, until it quits by itself; its lines, or none when it did not
    // quit with 0.
    std::vector<std::string> Boot(const std::vector<std::string>& extra = {}) const {
        auto arguments = PlayerArguments();
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        ChildProcess player(std::move(arguments));
        std::vector<std::string> lines;
        auto end = std::chrono::steady_clock::now() + 60s;
        while (auto line = player.ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
                   end - std::chrono::steady_clock::now())))
            lines.push_back(*line);
        auto status = player.Wait(10s);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "the player did not quit by itself with 0\n"
            << ::testing::PrintToString(lines);
        return lines;
    }
    // The content paths the server was asked for, in order, without the tree.
    std::vector<std::string> ContentRequests() const {
        std::vector<std::string> paths;
        const std::string tree = std::string("/") + ContentTree + "/";
        for (const auto& request : _server->Requests())
            if (request.path.starts_with(tree))
                paths.push_back(request.path.substr(tree.size()));
        return paths;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const auto& line) { return line.find(text) != std::string::npos; });
    }
    // True when each text appears in a later line than the one before.
    static bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts) {
        auto line = lines.begin();
        for (const auto& text : texts) {
            line = std::find_if(line, lines.end(),
                                [&](const auto& each) { return each.find(text) != std::string::npos; });
            if (line == lines.end())
                return false;
            ++line;
        }
        return true;
    }

    fs::path _folder;
    std::unique_ptr<tools::ContentServer> _server;
};

const std::vector<std::string> HandOver = {
    "[GameLauncher] 热更程序集加载成功: HotUpdate, Version=1.0.0",
    "[GameLauncher] [耗时] GameLauncher总耗时: ", "[EntryScene] 热更新入口已启动",
    "[EntryScene] CatalogLoaded_Catalog_Main = 1", "[EntryScene] 已发布 GameInitSucc"};

TEST_F(PlayerBootTest, AColdBootDownloadsTheCatalogsAndHandsOver) {
    auto lines = Boot();

    EXPECT_TRUE(InOrder(lines, HandOver)) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "] 加载dll，mscorlib.dll成功"));
    EXPECT_TRUE(Has(lines, "] 加载dll，System.dll成功"));
    EXPECT_FALSE(Has(lines, "hash 一致"));
    // Each catalog is downloaded once: the bytes loaded are the bytes kept; each bundle once.
    EXPECT_THAT(
        ContentRequests(),
        ::testing::UnorderedElementsAre(
            "ver12/Catalog_Dependency/Catalog_Dependency.hash",
            "ver12/Catalog_Dependency/Catalog_Dependency.json", "ver12/Catalog_Main/Catalog_Main.hash",
            "ver12/Catalog_Main/Catalog_Main.json", "ver12/Catalog_Dependency_0.bundle",
            "ver12/Catalog_Dependency_1.bundle", "ver12/Catalog_Dependency_2.bundle"));
}

// The second boot finds both catalogs' hashes unchanged: it asks only for the hashes and loads the local
// copies; the bundle comes from the bundle cache.
TEST_F(PlayerBootTest, AWarmBootAsksOnlyForTheHashes) {
    Boot();
    _server->ClearRequests();
    auto lines = Boot();

    EXPECT_TRUE(InOrder(lines, HandOver)) << ::testing::PrintToString(lines);
    EXPECT_TRUE(InOrder(
        lines, {"[GameLauncher] 开始加载 Catalog: Catalog_Dependency",
                "[GameLauncher] hash 一致，尝试加载本地 catalog", "[GameLauncher] 本地 catalog 加载成功",
                "[GameLauncher] 开始加载 Catalog: Catalog_Main",
                "[GameLauncher] hash 一致，尝试加载本地 catalog", "[GameLauncher] 本地 catalog 加载成功"}))
        << ::testing::PrintToString(lines);
    EXPECT_THAT(ContentRequests(),
                ::testing::UnorderedElementsAre("ver12/Catalog_Dependency/Catalog_Dependency.hash",
                                                "ver12/Catalog_Main/Catalog_Main.hash"));
}

// The server is down at the start: the dialog opens; the server comes back, the person answers, and the
// boot goes through to the hand-over.
TEST_F(PlayerBootTest, AServerThatComesBackAfterTheDialogLetsTheBootFinish) {
    _server->Stop();
    TerminalProcess player(PlayerArguments());
    ASSERT_TRUE(player.ReadUntil("网络连接失败，请检查网络后重试。", 1)) << player.Screen();
    _server->Start();
    player.Type("1\n");

    EXPECT_TRUE(player.ReadUntil("[EntryScene] 已发布 GameInitSucc", 1, 60s)) << player.Screen();
    auto status = player.Wait(10s);
    ASSERT_TRUE(status) << player.Screen();
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(player.Screen().find("[EntryScene] CatalogLoaded_Catalog_Main = 1") != std::string::npos);
}

// The Android platform with the sample stand-in of the channel SDK's Java side on the class path: after the
// hand-over the sample asks the SDK manager for the SDK, calls the Java plugin method Device.initApp, whose
// answer comes from a Java thread through the event relay to the main thread. The player makes its VM
// without the options of JAVA_TOOL_OPTIONS (this one would stop a VM that took it).
TEST_F(PlayerBootTest, OnAndroidTheSdkBridgeCallsJavaAndTheAnswerReachesTheMainThread) {
    setenv("JAVA_TOOL_OPTIONS", "-XX:+NoSuchVmOption", 1);
    // A sanitized player leaves the VM its own segmentation faults, and the VM's allocations stay until exit
    // (as in the Java tests).
    setenv("ASAN_OPTIONS", "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0", 1);
    auto lines = Boot({"--platform", "Android", "--java-class-path", SAMPLE_CHANNEL_SDK_JAR});
    unsetenv("ASAN_OPTIONS");
    unsetenv("JAVA_TOOL_OPTIONS");

    const std::string answer = R"(initApp done: {"appName":"demo"})";
    EXPECT_TRUE(InOrder(
        lines,
        {"[EntryScene] 已发布 GameInitSucc",
         "[AotSdkMgr] Start, platform=Android, assemblyName=BrulSDK.Aot.Android, "
         "className=Brul.SDKFramework.Aot.Android.AotAndroidSdk",
         "[AotSdkMgr] Created Brul.SDKFramework.Aot.Android.AotAndroidSdk success",
         "[EntryScene] 渠道号: channel-1, 隐私协议状态: 1", "[EntryScene] 包名: com.brulgame.demo",
         "[EntryScene] 调用 Java 插件方法 Device.initApp(1001)",
         "Android发给Unity的消息处理回调: hashCode=1001 message=" + answer,
         "[EntryScene] 事件 1001 来自 Java 线程，转交主线程",
         "[EntryScene] 主线程收到 Java 回调: " + answer + " (主线程)", "[EntryScene] SDK 示例到此结束"}))
        << ::testing::PrintToString(lines);
}

// Without a Java class path the Android SDK cannot be made and the manager falls back; the sample then copies
// a text through the engine's clipboard, which the player on a terminal writes as the terminal's clipboard
// sequence (OSC 52).
TEST_F(PlayerBootTest, WithoutJavaTheSdkFallsBackAndOnATerminalTheClipboardReachesTheTerminal) {
    auto arguments = PlayerArguments();
    arguments.insert(arguments.end(), {"--platform", "Android"});
    TerminalProcess player(std::move(arguments));

    EXPECT_TRUE(player.ReadUntil(
        "[AotSdkMgr] Created Brul.SDKFramework.Aot.Android.AotAndroidSdk failed, using fallback AotBaseSdk",
        1, 60s))
        << player.Screen();
    EXPECT_TRUE(player.ReadUntil("\x1b]52;c;QnJ1bFNESyBkZW1v\a", 1)) << player.Screen();
    auto status = player.Wait(10s);
    ASSERT_TRUE(status) << player.Screen();
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_NE(player.Screen().find("no Java VM is running"), std::string::npos) << player.Screen();
}

}  // namespace
