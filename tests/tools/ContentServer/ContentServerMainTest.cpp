// The content_server executable, run as a child process.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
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
#include "support/RunningProcess.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Fetch;

using test_support::ChildProcess;
using test_support::RunningProcess;

// Gives each test a fresh folder, named after the process id and the test, so parallel runs do not
// share files. The served root holds a.txt, while the port file lies beside the root and so is not
// part of the served content.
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

    void TearDown() override { fs::remove_all(_base); }

    std::vector<std::string> Server(std::vector<std::string> extra = {}) const {
        // Port 0 lets the system pick a free port, which the test learns from the port file. The
        // extra arguments come last, so a second --port in them follows the 0 given here.
        std::vector<std::string> arguments{
            CONTENT_SERVER_EXECUTABLE, "--root", (_base / "root").string(), "--port", "0", "--port-file",
            PortFile().string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    fs::path PortFile() const { return _base / "port"; }

    // The port the server wrote, or 0 when it writes none in time.
    int AwaitPort() const {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            int port = 0;
            // A file that is missing or still empty fails the extraction, and the loop tries again
            // until the deadline.
            if (std::ifstream(PortFile()) >> port)
                return port;
            std::this_thread::sleep_for(5ms);
        }
        return 0;
    }

    // No status at all and death by a signal both count as unclean. WEXITSTATUS means something
    // only once WIFEXITED holds, hence the order.
    static bool ExitedCleanly(std::optional<int> status) {
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    fs::path _base;
};

TEST_F(ContentServerMainTest, WritesItsPortServesWithFaultsAndStopsOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // The port file of the first round would otherwise satisfy AwaitPort at once with the port
        // of a server that has already stopped.
        fs::remove(PortFile());
        ChildProcess server(
            Server({"--fault", "/a.txt=fail-next:1:503", "--fault", "/bundles/*=status:500"}));
        int port = AwaitPort();
        ASSERT_GT(port, 0);

        std::string base = "http://127.0.0.1:" + std::to_string(port);
        EXPECT_EQ(Fetch(base + "/a.txt").status, 503);
        // The single failure was used up by the request before, so this one reaches the file.
        auto served = Fetch(base + "/a.txt?t=1");
        EXPECT_EQ(served.status, 200);
        EXPECT_EQ(served.body, "hello");
        // The root has no bundles folder, so 500 instead of 404 shows that the fault is applied
        // without needing a file.
        EXPECT_EQ(Fetch(base + "/bundles/x.bundle").status, 500);

        server.Signal(signal);
        EXPECT_TRUE(ExitedCleanly(server.Wait(10s)));
    }
}

TEST_F(ContentServerMainTest, PrintsTheAddressItListensOnFirst) {
    // Without a port file, the printed address is the only way to find the server. Its first line
    // has to be the bare URL, because the test uses it as one.
    ChildProcess server({CONTENT_SERVER_EXECUTABLE, "--root", (_base / "root").string(), "--verbose"},
                        ChildProcess::Output::Read);

    auto address = server.ReadOutputLine(10s);
    ASSERT_TRUE(address);
    EXPECT_THAT(*address, ::testing::MatchesRegex("http://127\\.0\\.0\\.1:[0-9]+"));
    EXPECT_EQ(Fetch(*address + "/a.txt").body, "hello");
    EXPECT_EQ(server.ReadOutputLine(10s), "GET /a.txt");
}

TEST_F(ContentServerMainTest, StopsWhenStandardInputEnds) {
    int input[2];
    // O_CLOEXEC keeps the write end out of the executed server. If the server held a copy of it,
    // its own standard input could never end.
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ChildProcess server(Server({"--stop-on-stdin-eof"}), ChildProcess::Output::Discarded, input[0]);
    close(input[0]);
    ASSERT_GT(AwaitPort(), 0);

    close(input[1]);

    EXPECT_TRUE(ExitedCleanly(server.Wait(10s)));
}

TEST_F(ContentServerMainTest, StopsWhenItsParentDies) {
    // The orphaned server is then reparented to this process, which can wait for it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int channel[2];
    ASSERT_EQ(pipe2(channel, O_CLOEXEC), 0);
    // argv points into these strings, so the vector must stay unchanged until execv has run.
    std::vector<std::string> arguments = Server();
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Three processes take part: this one, a middle one that only waits, and the server as the
    // child of the middle one. The middle one sends the server's pid through the pipe, since this
    // process cannot get it from its own fork.
    pid_t parentPid = fork();
    ASSERT_GE(parentPid, 0);
    if (parentPid == 0) {
        pid_t server = fork();
        if (server == 0) {
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stream flushing
            // inherited from the test process.
            _exit(127);
        }
        (void)!write(channel[1], &server, sizeof server);
        pause();
        _exit(0);
    }
    RunningProcess parent(parentPid);
    // With this copy closed, the read below returns short instead of blocking if the middle
    // process dies before it writes.
    close(channel[1]);
    pid_t serverPid = -1;
    ASSERT_EQ(read(channel[0], &serverPid, sizeof serverPid), static_cast<ssize_t>(sizeof serverPid));
    close(channel[0]);
    RunningProcess server(serverPid);
    ASSERT_GT(AwaitPort(), 0);

    // SIGKILL cannot be caught, so the middle process has no chance to pass anything on and the
    // server must notice the death by itself.
    parent.Signal(SIGKILL);
    parent.Wait(10s);

    auto status = server.Wait(10s);
    // The setting belongs to the whole process and would outlast this test.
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
        auto status = ChildProcess(Server(extra)).Wait(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 2);
    }
    auto missingRoot =
        ChildProcess({CONTENT_SERVER_EXECUTABLE, "--root", (_base / "none").string()}).Wait(10s);
    ASSERT_TRUE(missingRoot.has_value());
    EXPECT_EQ(WEXITSTATUS(*missingRoot), 2);
    // The runs in the loop were all given a port file, so this shows that none of them got as far
    // as writing one.
    EXPECT_FALSE(fs::exists(PortFile()));
}

}  // namespace
}  // namespace tools
