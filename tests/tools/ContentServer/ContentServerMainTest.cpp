// The content_server executable, run as a child process.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestClient.h"
#include "support/ChildProcess.h"

extern char** environ;

namespace tools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Fetch;

// Owns the strings an argv points into.
struct CommandLine {
    std::vector<std::string> arguments;
    std::vector<char*> argv;

    explicit CommandLine(std::vector<std::string> list) : arguments(std::move(list)) {
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
    }
};

class ContentServerMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        _base = fs::path(::testing::TempDir()) /
                ("content_server_main_" + std::to_string(getpid()) + "_" + test->name());
        fs::remove_all(_base);
        fs::create_directories(_base / "root");
        std::ofstream(_base / "root" / "a.txt") << "hello";
    }

    void TearDown() override {
        for (pid_t pid : _running) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fs::remove_all(_base);
    }

    CommandLine Server(std::vector<std::string> extra = {}) const {
        std::vector<std::string> arguments{
            CONTENT_SERVER_EXECUTABLE, "--root", (_base / "root").string(), "--port", "0", "--port-file",
            PortFile().string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return CommandLine(std::move(arguments));
    }

    fs::path PortFile() const { return _base / "port"; }

    // Standard input from the descriptor when one is given; output silenced.
    pid_t Spawn(const CommandLine& command, int input = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        int error = posix_spawn(&pid, command.argv[0], &actions, nullptr, command.argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0);
        if (error == 0)
            _running.push_back(pid);
        return pid;
    }

    // The port the server wrote, or 0 when it writes none in time.
    int AwaitPort() const {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            int port = 0;
            if (std::ifstream(PortFile()) >> port)
                return port;
            std::this_thread::sleep_for(5ms);
        }
        return 0;
    }

    // The wait status once the process exits; none when it is still running
    // after the time (it is then killed).
    std::optional<int> AwaitExit(pid_t pid) {
        std::erase(_running, pid);
        auto deadline = std::chrono::steady_clock::now() + 10s;
        int status = 0;
        while (true) {
            pid_t exited = waitpid(pid, &status, WNOHANG);
            if (exited == pid)
                return status;
            if (exited < 0)
                return std::nullopt;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return std::nullopt;
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    static bool ExitedCleanly(std::optional<int> status) {
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    fs::path _base;
    std::vector<pid_t> _running;
};

TEST_F(ContentServerMainTest, WritesItsPortServesWithFaultsAndStopsOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove(PortFile());
        pid_t pid = Spawn(Server({"--fault", "/a.txt=fail-next:1:503", "--fault", "/bundles/*=status:500"}));
        int port = AwaitPort();
        ASSERT_GT(port, 0);

        std::string base = "http://127.0.0.1:" + std::to_string(port);
        EXPECT_EQ(Fetch(base + "/a.txt").status, 503);
        auto served = Fetch(base + "/a.txt?t=1");
        EXPECT_EQ(served.status, 200);
        EXPECT_EQ(served.body, "hello");
        EXPECT_EQ(Fetch(base + "/bundles/x.bundle").status, 500);

        kill(pid, signal);
        EXPECT_TRUE(ExitedCleanly(AwaitExit(pid)));
    }
}

TEST_F(ContentServerMainTest, PrintsTheAddressItListensOnFirst) {
    test_support::ChildProcess server(
        {CONTENT_SERVER_EXECUTABLE, "--root", (_base / "root").string(), "--verbose"},
        test_support::ChildProcess::Output::Read);

    auto address = server.ReadOutputLine(10s);
    ASSERT_TRUE(address);
    EXPECT_THAT(*address, ::testing::MatchesRegex("http://127\\.0\\.0\\.1:[0-9]+"));
    EXPECT_EQ(Fetch(*address + "/a.txt").body, "hello");
    EXPECT_EQ(server.ReadOutputLine(10s), "GET /a.txt");
}

TEST_F(ContentServerMainTest, StopsWhenStandardInputEnds) {
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    pid_t pid = Spawn(Server({"--stop-on-stdin-eof"}), input[0]);
    close(input[0]);
    ASSERT_GT(AwaitPort(), 0);

    close(input[1]);

    EXPECT_TRUE(ExitedCleanly(AwaitExit(pid)));
}

TEST_F(ContentServerMainTest, StopsWhenItsParentDies) {
    // The orphaned server is then reparented to this process, which can wait for it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int channel[2];
    ASSERT_EQ(pipe2(channel, O_CLOEXEC), 0);
    CommandLine command = Server();

    pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        pid_t server = fork();
        if (server == 0) {
            execv(command.argv[0], command.argv.data());
            _exit(127);
        }
        (void)!write(channel[1], &server, sizeof server);
        pause();
        _exit(0);
    }
    _running.push_back(parent);
    close(channel[1]);
    pid_t server = -1;
    ASSERT_EQ(read(channel[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    close(channel[0]);
    _running.push_back(server);
    ASSERT_GT(AwaitPort(), 0);

    kill(parent, SIGKILL);
    AwaitExit(parent);

    auto status = AwaitExit(server);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(ExitedCleanly(status));
}

TEST_F(ContentServerMainTest, RejectsInvalidCommandLines) {
    const std::vector<std::string> cases[] = {
        {"--fault", "/a.txt=bogus"},
        {"--fault", "no-equals-sign"},
        {"--port", "70000"},
    };
    for (const auto& extra : cases) {
        SCOPED_TRACE(extra.back());
        auto status = AwaitExit(Spawn(Server(extra)));
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 2);
    }
    auto missingRoot =
        AwaitExit(Spawn(CommandLine({CONTENT_SERVER_EXECUTABLE, "--root", (_base / "none").string()})));
    ASSERT_TRUE(missingRoot.has_value());
    EXPECT_EQ(WEXITSTATUS(*missingRoot), 2);
    EXPECT_FALSE(fs::exists(PortFile()));
}

}  // namespace
}  // namespace tools
