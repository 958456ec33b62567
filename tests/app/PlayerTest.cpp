// The real player executable against a content_server process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <pty.h>

#include "ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

constexpr const char* Tree = "zub/Android/com.fensdk.trelk.a1/Release/AARes";
constexpr const char* StopLine = "内容加载步骤尚未实现，启动流程到此为止";

// A console line as the tests compare it: "[info] [GameLauncher] message 20250101_12_00_00" becomes
// "info message".
std::string Message(const std::string& line) {
    auto level = line.substr(1, line.find(']') - 1);
    std::string text = line.substr(line.find(']') + 2);
    const std::string prefix = "[GameLauncher] ";
    if (text.starts_with(prefix) && text.size() > prefix.size() + 18 && text[text.size() - 18] == ' ')
        text = text.substr(prefix.size(), text.size() - prefix.size() - 18);
    // The values that change from run to run.
    if (auto query = text.find("?t="); query != std::string::npos) text.erase(query);
    if (auto digits = text.rfind(": "); text.ends_with("ms") && digits != std::string::npos)
        text = text.substr(0, digits + 2) + "<n>ms";
    return level + " " + text;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        _folder = fs::path(::testing::TempDir()) / ("player_test_" + std::to_string(getpid()) + "_" + test->name());
        fs::remove_all(_folder);
        fs::create_directories(_folder);
        fs::copy(REPO_RESOURCES, _folder / "resources", fs::copy_options::recursive);
        fs::create_directories(_folder / "served");
        _server.emplace(std::vector<std::string>{CONTENT_SERVER_EXECUTABLE, "--root", (_folder / "served").string(),
                                                 "--port-file", (_folder / "port").string()});
        for (int tries = 0; tries < 500 && !fs::exists(_folder / "port"); ++tries) std::this_thread::sleep_for(10ms);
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
    void Serve(const std::string& path, const std::string& text) const { Write(fs::path("served") / path, text); }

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
        for (const auto& line : lines) messages.push_back(Message(line));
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
    int _port = 0;
};

TEST_F(PlayerTest, BootsTheClassicLayoutAndQuitsCleanlyOnSigterm) {
    Serve(std::string(Tree) + "/baseVersion1.0.0.txt", "ver12\n");
    Serve(std::string(Tree) + "/ver12/version.txt", R"({"remotePath": "http://cdn.test/content"})");
    Serve(std::string(Tree) + "/ver12/config.txt", R"({"enableBugly": true})");
    auto player = StartPlayer();

    auto lines = player.ReadUntil(StopLine, 30s);
    ASSERT_TRUE(lines) << "the boot did not reach its last step";
    std::string tree = "http://127.0.0.1:" + std::to_string(_port) + "/" + Tree;
    EXPECT_THAT(Messages(*lines), ElementsAreArray(std::vector<std::string>{
                                      "info 开始游戏启动流程",
                                      "info 扁平化Bundle优化: False",
                                      "info 获取底层版本指向文件：" + tree + "/baseVersion1.0.0.txt",
                                      "info 远程当前指向的版本：ver12",
                                      "info 获取远程配置文件：" + tree + "/ver12/version.txt",
                                      std::string("info 版本文件内容：") + R"({"remotePath": "http://cdn.test/content"})",
                                      std::string("info [耗时] 获取版本配置: <n>ms"),
                                      "info 获取远程开关配置文件：" + tree + "/ver12/config.txt",
                                      std::string("info 远程开关配置加载成功: enableBugly=True"),
                                      std::string("info [耗时] 获取远程开关配置: <n>ms"),
                                      std::string("info bugly初始化成功 (Android)"),
                                      std::string("info ") + StopLine,
                                  }));
    player.Signal(SIGTERM);
    ExpectCleanExit(player);
    EXPECT_TRUE(fs::is_directory(_folder / "data" / "CrashReports"));
}

TEST_F(PlayerTest, BootsTheFlatLayoutAsAnIosBuild) {
    Write("resources/buildconfig.json", R"({"UseFlatBundle": true})");
    Serve("zub/iOS/com.fensdk.trelk.a1/Release/AARes/baseVersion1.0.0.txt",
          R"({"remoteVersionLink": "ver12", "version": {"remotePath": "http://cdn.test/content"},)"
          R"( "config": {"enableBugly": false}})");
    auto player = StartPlayer({"--platform", "iOS"});

    auto lines = player.ReadUntil(StopLine, 30s);
    ASSERT_TRUE(lines) << "the boot did not reach its last step";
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
    auto player = StartPlayer();

    auto lines = player.ReadUntil("网络请求失败（3/3）", 30s);
    ASSERT_TRUE(lines);
    EXPECT_THAT(lines->back(), ::testing::HasSubstr("结果：ConnectionError"));
    player.Signal(SIGINT);
    ExpectCleanExit(player);
}

// The player on a terminal (a pseudo-terminal here) with the server down: the network dialog is written to
// the terminal, a typed answer starts a new series, and the end of input quits the player.
TEST_F(PlayerTest, OnATerminalAPersonAnswersTheNetworkDialog) {
    _server.reset();
    std::vector<std::string> arguments = {PLAYER_EXECUTABLE, "--resources", (_folder / "resources").string(),
                                          "--data", (_folder / "data").string(), "--version-root",
                                          "http://127.0.0.1:" + std::to_string(_port) + "/zub"};
    int terminal = -1;
    pid_t player = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(player, 0);
    if (player == 0) {
        unsetenv("CI");
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::string screen;
    // Reads the terminal until `text` has appeared `count` times in all; false after 30 s.
    auto readUntil = [&](const std::string& text, int count) {
        auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            int seen = 0;
            for (auto at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++seen;
            if (seen >= count) return true;
            pollfd readable{terminal, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            char chunk[4096];
            ssize_t read = ::read(terminal, chunk, sizeof chunk);
            if (read <= 0) return false;
            screen.append(chunk, static_cast<std::size_t>(read));
        }
        return false;
    };

    EXPECT_TRUE(readUntil("网络连接失败，请检查网络后重试。", 1)) << screen;
    EXPECT_TRUE(readUntil("确定", 1)) << screen;
    ASSERT_EQ(::write(terminal, "1\n", 2), 2);
    EXPECT_TRUE(readUntil("网络请求失败（1/3）", 2)) << screen;
    ASSERT_EQ(::write(terminal, "\x04", 1), 1);

    int status = 0;
    auto end = std::chrono::steady_clock::now() + 10s;
    while (waitpid(player, &status, WNOHANG) != player) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(player, SIGKILL);
            waitpid(player, &status, 0);
            FAIL() << "the player did not quit at the end of input\n" << screen;
        }
        std::this_thread::sleep_for(10ms);
    }
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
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

TEST_F(PlayerTest, HelpListsTheSettingsAndExitsZero) {
    auto player = ChildProcess({PLAYER_EXECUTABLE, "--help"});
    ExpectCleanExit(player);
    auto bad = ChildProcess({PLAYER_EXECUTABLE, "--platform", "Symbian"});
    auto status = bad.Wait(10s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
}

}  // namespace
