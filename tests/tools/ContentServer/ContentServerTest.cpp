/*
 * Runs a ContentServer inside the test process and talks to it over real HTTP, checking the
 * answers, the injected faults and the request log. The fixture builds a folder of files and
 * symbolic links, then starts a server on it for each test. Tests set faults or delays, fetch
 * through a one-off Fetch or a TestClient that keeps its connection, and compare the curl result
 * code, status and body. Where a request has to be in progress first, it runs in a std::async task
 * while the test thread waits for the server to count it.
 */
#include "ContentServer/ContentServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "TestClient.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Fetch;
using test::TestClient;

// Yields 1024 bytes, each value four times, including zero bytes and line endings that text
// handling would damage.
std::string AllByteValues() {
    std::string bytes;
    for (int repeat = 0; repeat < 4; ++repeat)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The fixed seed makes equal sizes give equal bytes, so a test can call this once to write a file
// and again for the expected content.
std::string RandomBytes(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// The tests below count on this size: half of it is 5000 bytes, and chunks of 2500 split it into
// exactly four.
const std::string Body = RandomBytes(10000);

class ContentServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        _base = fs::path(::testing::TempDir()) /
                ("content_server_" + std::to_string(getpid()) + "_" + test->name());
        fs::remove_all(_base);
        fs::create_directories(_base / "root" / "sub");
        Write("a.txt", "hello");
        Write("body.bin", Body);
        Write("sub/binary.bin", AllByteValues());
        Write("baseVersion1.0.0.txt", "1.0.1");
        // Lies next to the root, not in it. The links linkout and linkfile lead to it from inside
        // the root, while linkin.txt stays within the root.
        std::ofstream(_base / "secret.txt") << "outside";
        fs::create_directory_symlink(_base, _base / "root" / "linkout");
        fs::create_symlink(_base / "secret.txt", _base / "root" / "linkfile");
        fs::create_symlink(_base / "root" / "a.txt", _base / "root" / "linkin.txt");

        // Built only now because the root has to exist first. TearDown destroys the server before
        // it deletes the folder, so no file vanishes under a running server.
        _server.emplace(_base / "root");
        _server->Start();
    }

    void TearDown() override {
        _server.reset();
        fs::remove_all(_base);
    }

    void Write(const fs::path& relative, const std::string& bytes) {
        std::ofstream(_base / "root" / relative, std::ios::binary) << bytes;
    }

    ContentServer& Server() { return *_server; }
    std::string Url(const std::string& target) const { return _server->BaseUrl() + target; }

    // Until the server has received `count` requests of the path.
    void AwaitRequests(const std::string& path, std::size_t count) {
        // The count rises when a request is received, not when it is answered, so it also shows
        // that a stalled request has arrived. A failed ASSERT_LT leaves only this helper; the
        // calling test goes on.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (_server->RequestCount(path) < count) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no request of " << path;
            std::this_thread::sleep_for(1ms);
        }
    }

    fs::path _base;
    std::optional<ContentServer> _server;
};

TEST_F(ContentServerTest, ServesFilesWithTheirExactBytes) {
    struct Case {
        std::string path;
        std::string bytes;
    };
    Write("empty.txt", "");
    Write("large.bin", RandomBytes(300 * 1024));
    // Covers a nested file with all byte values, a 300 KiB file, an empty file that must still
    // announce length 0, and a link whose target is inside the root.
    const Case cases[] = {
        {"/a.txt", "hello"},
        {"/sub/binary.bin", AllByteValues()},
        {"/large.bin", RandomBytes(300 * 1024)},
        {"/empty.txt", ""},
        {"/linkin.txt", "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto result = Fetch(Url(c.path));
        EXPECT_EQ(result.code, CURLE_OK);
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.contentLength, static_cast<curl_off_t>(c.bytes.size()));
        EXPECT_TRUE(result.body == c.bytes);
    }
}

TEST_F(ContentServerTest, IgnoresTheQueryStringForTheLookup) {
    auto result = Fetch(Url("/baseVersion1.0.0.txt?t=123"));

    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "1.0.1");
    ASSERT_EQ(Server().Requests().size(), 1u);
    // The path is what lookups, faults and counts go by; the target keeps the query string as it
    // was sent.
    EXPECT_EQ(Server().Requests()[0].path, "/baseVersion1.0.0.txt");
    EXPECT_EQ(Server().Requests()[0].target, "/baseVersion1.0.0.txt?t=123");
}

TEST_F(ContentServerTest, AnswersNotFoundForMissingFilesAndFolders) {
    // Folders get no listing, with or without the final slash. The last path leaves the root
    // through a link but names nothing that exists, so it is 404, whereas the existing
    // /linkout/secret.txt is 403 in the next test.
    for (const char* path : {"/missing.txt", "/sub", "/sub/", "/", "/linkout/missing.txt"}) {
        SCOPED_TRACE(path);
        auto result = Fetch(Url(path));
        EXPECT_EQ(result.code, CURLE_OK);
        EXPECT_EQ(result.status, 404);
    }
}

TEST_F(ContentServerTest, RefusesPathsLeavingTheFolder) {
    // Tries plain and percent-encoded parent segments in both letter cases, a full file system
    // path after the slash, an encoded zero byte that would cut a C string down to /a.txt, and
    // links to a folder and a file outside.
    const std::string paths[] = {
        "/../secret.txt",
        "/%2e%2e/secret.txt",
        "/sub/../../secret.txt",
        "/sub/%2E%2E/%2E%2E/secret.txt",
        "/" + (_base / "secret.txt").string(),
        "/a.txt%00.png",
        "/linkout/secret.txt",
        "/linkfile",
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        auto result = Fetch(Url(path));
        EXPECT_EQ(result.status, 403);
        EXPECT_EQ(result.body, "");
    }
}

TEST_F(ContentServerTest, AnswersTheStatusOfAStatusFault) {
    for (int status : {404, 500, 503}) {
        SCOPED_TRACE(status);
        // Each round replaces the fault of the round before, since a path has one exact fault at a
        // time. The fetch of /body.bin shows that other paths are untouched.
        Server().SetFault("/a.txt", Fault::Status(status));

        auto result = Fetch(Url("/a.txt"));
        EXPECT_EQ(result.code, CURLE_OK);
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(result.body, "");
        EXPECT_EQ(Fetch(Url("/body.bin")).status, 200);
    }
}

TEST_F(ContentServerTest, AnswersARedirectFaultWithItsLocation) {
    Server().SetFault("/a.txt", Fault::Redirect("/body.bin", 301));
    auto result = Fetch(Url("/a.txt"));
    EXPECT_EQ(result.status, 301);
    // The fault holds only a path, and the client resolves it against the request URL. Status 301
    // shows that the redirect was reported and not followed.
    EXPECT_EQ(result.redirectUrl, Url("/body.bin"));
    EXPECT_EQ(result.body, "");

    // With no location given, the status falls back to 302 and the client finds nowhere to go.
    Server().SetFault("/a.txt", Fault::Redirect(std::nullopt));
    result = Fetch(Url("/a.txt"));
    EXPECT_EQ(result.status, 302);
    EXPECT_EQ(result.redirectUrl, "");
}

TEST_F(ContentServerTest, StoppedServerRefusesConnectionsAndComesBackOnTheSamePort) {
    TestClient client;
    ASSERT_EQ(client.Get(Url("/a.txt")).status, 200);
    int port = Server().Port();

    Server().Stop();
    EXPECT_FALSE(Server().IsRunning());
    // Also over the connection kept alive from before.
    EXPECT_EQ(client.Get(Url("/a.txt")).code, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(Fetch(Url("/a.txt")).code, CURLE_COULDNT_CONNECT);

    Server().Start();
    EXPECT_TRUE(Server().IsRunning());
    // URLs built before the stop stay valid only if the restart takes the same port again.
    EXPECT_EQ(Server().Port(), port);
    auto result = client.Get(Url("/a.txt"));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "hello");
}

TEST_F(ContentServerTest, StallHoldsTheRequestUntilTheFaultIsCleared) {
    Server().SetFault("/a.txt", Fault::Stall());

    auto timedOut = Fetch(Url("/a.txt"), 300ms);
    EXPECT_EQ(timedOut.code, CURLE_OPERATION_TIMEDOUT);
    // Status 0 means that not even a status line came before the client gave up.
    EXPECT_EQ(timedOut.status, 0);

    auto held = std::async(std::launch::async, [&] { return Fetch(Url("/a.txt")); });
    // The timed-out request was counted first, so the held one is number two. Clearing the fault
    // before it arrived would let it pass without ever being stalled.
    AwaitRequests("/a.txt", 2);
    // A held request must not block the others.
    EXPECT_EQ(Fetch(Url("/body.bin")).status, 200);
    Server().ClearFault("/a.txt");
    auto released = held.get();
    EXPECT_EQ(released.status, 200);
    EXPECT_EQ(released.body, "hello");
}

TEST_F(ContentServerTest, StalledRequestGetsNoAnswerWhenTheServerStops) {
    Server().SetFault("/a.txt", Fault::Stall());
    auto held = std::async(std::launch::async, [&] { return Fetch(Url("/a.txt")); });
    AwaitRequests("/a.txt", 1);

    Server().Stop();

    // The connection closes without a single byte of an answer, which curl reports differently
    // from a refused connection.
    EXPECT_EQ(held.get().code, CURLE_GOT_NOTHING);
}

TEST_F(ContentServerTest, CutSendsTheFullLengthAndPartOfTheBody) {
    struct Case {
        Fault fault;
        std::size_t received;
    };
    // The body has 10000 bytes. Cut without a number sends 5000, and a cut at 10005 is limited to
    // 9999, so that at least one byte is missing and the answer is never complete by accident.
    const Case cases[] = {
        {Fault::Cut(), Body.size() / 2},
        {Fault::Cut(10), 10},
        {Fault::Cut(0), 0},
        {Fault::Cut(Body.size() + 5), Body.size() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        Server().SetFault("/body.bin", c.fault);

        auto result = Fetch(Url("/body.bin"));
        // curl reports this when the connection ends before the announced length has arrived.
        EXPECT_EQ(result.code, CURLE_PARTIAL_FILE);
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.contentLength, static_cast<curl_off_t>(Body.size()));
        EXPECT_TRUE(result.body == Body.substr(0, c.received));
    }
}

TEST_F(ContentServerTest, SlowBodyArrivesWholeAfterTheChunkDelays) {
    // 10000 bytes in chunks of 2500 make four chunks with 20 ms each, hence the bound of 80 ms
    // below.
    Server().SetFault("/body.bin", Fault::Slow(20ms, 2500));

    auto start = std::chrono::steady_clock::now();
    auto result = Fetch(Url("/body.bin"));
    auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(result.code, CURLE_OK);
    EXPECT_TRUE(result.body == Body);
    // A lower bound only: a busy machine makes it longer, never shorter.
    EXPECT_GE(elapsed, 4 * 20ms);
}

TEST_F(ContentServerTest, StopEndsASlowBody) {
    Server().SetFault("/body.bin", Fault::Slow(60s));
    auto slow = std::async(std::launch::async, [&] { return Fetch(Url("/body.bin")); });
    AwaitRequests("/body.bin", 1);

    // Stop has to interrupt the 60 second wait. The body is empty afterwards because the delay
    // comes before the first chunk too.
    Server().Stop();

    auto result = slow.get();
    EXPECT_NE(result.code, CURLE_OK);
    EXPECT_EQ(result.body, "");
}

TEST_F(ContentServerTest, FailsTheNextRequestsThenServes) {
    struct Case {
        std::string name;
        Fault fault;
        std::vector<CURLcode> codes;
        std::vector<long> statuses;
    };
    // A fault with Times(2) answers 500 twice, then removes itself from the way: 500, 500, 200,
    // 200. A cut answer has status 200 as well, so only the curl code tells it from a whole one.
    const Case cases[] = {
        {"status",
         Fault::Status(500).Times(2),
         {CURLE_OK, CURLE_OK, CURLE_OK, CURLE_OK},
         {500, 500, 200, 200}},
        {"cut", Fault::Cut().Times(1), {CURLE_PARTIAL_FILE, CURLE_OK, CURLE_OK}, {200, 200, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log outlives a round, so without this the count at the end would include the
        // requests of the case before.
        Server().ClearRequests();
        Server().SetFault("/body.bin", c.fault);
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            auto result = Fetch(Url("/body.bin"));
            EXPECT_EQ(result.code, c.codes[i]) << "request " << i;
            EXPECT_EQ(result.status, c.statuses[i]) << "request " << i;
        }
        EXPECT_EQ(Server().RequestCount("/body.bin"), c.codes.size());
    }
}

TEST_F(ContentServerTest, ExactFaultsWinOverPrefixesAndLongerPrefixesOverShorter) {
    Server().SetPrefixFault("/sub/", Fault::Status(503));
    // Written without the leading slash on purpose; it has to mean the same as /sub/deep/.
    Server().SetPrefixFault("sub/deep/", Fault::Status(500));
    Server().SetFault("/sub/deep/exact", Fault::Status(404));
    // /sub/deep/file matches both prefixes and takes the longer one's 500, while /sub/deep/exact
    // also has an exact fault and gets 404. /subway does not match /sub/ because of the slash, so
    // its 404 is that of a missing file.
    const std::pair<std::string, long> cases[] = {
        {"/sub/binary.bin", 503}, {"/sub/deep/file", 500}, {"/sub/deep/exact", 404},
        {"/subway", 404},         {"/a.txt", 200},
    };
    for (const auto& [path, status] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Fetch(Url(path)).status, status);
    }

    // The empty prefix matches every path, and clearing it takes the same empty text.
    Server().SetPrefixFault("", Fault::Status(502));
    EXPECT_EQ(Fetch(Url("/a.txt")).status, 502);
    Server().ClearPrefixFault("");
    EXPECT_EQ(Fetch(Url("/a.txt")).status, 200);
}

TEST_F(ContentServerTest, ReplacingAndClearingFaults) {
    Server().SetFault("/a.txt", Fault::Status(500));
    // Replaces the fault set one line above, since a path with and without its leading slash is
    // the same key. ClearFault follows the same rule.
    Server().SetFault("a.txt", Fault::Status(503));
    EXPECT_EQ(Fetch(Url("/a.txt")).status, 503);
    Server().ClearFault("a.txt");
    EXPECT_EQ(Fetch(Url("/a.txt")).status, 200);

    Server().SetFault("/a.txt", Fault::Status(500));
    Server().SetPrefixFault("/sub/", Fault::Status(500));
    // Removes exact and prefix faults together.
    Server().ClearFaults();
    EXPECT_EQ(Fetch(Url("/a.txt")).status, 200);
    EXPECT_EQ(Fetch(Url("/sub/binary.bin")).status, 200);
}

TEST_F(ContentServerTest, RecordsEveryRequestInOrder) {
    // The listener is called while the server handles requests, not from this function, so the
    // list needs a lock. Both are captured by reference although the server lives until TearDown,
    // so no request may come in after the test body ends.
    std::mutex heardMutex;
    std::vector<std::string> heard;
    // The listener is set between Stop and Start, so it is in place before the first request.
    Server().Stop();
    Server().SetRequestListener([&](const ContentServer::RequestRecord& record) {
        std::lock_guard lock(heardMutex);
        heard.push_back(record.target);
    });
    Server().Start();
    Server().SetFault("/a.txt", Fault::Status(500).Times(1));

    Fetch(Url("/a.txt"));
    Fetch(Url("/missing?x=1"));
    Fetch(Url("/a.txt"));

    // Failed and missing requests are logged like served ones, so all three appear, in the order
    // sent.
    auto requests = Server().Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::pair<std::string, std::string> expected[] = {
        {"/a.txt", "/a.txt"}, {"/missing", "/missing?x=1"}, {"/a.txt", "/a.txt"}};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(requests[i].path, expected[i].first);
        EXPECT_EQ(requests[i].target, expected[i].second);
        if (i > 0) {
            EXPECT_LE(requests[i - 1].time, requests[i].time);
        }
    }
    EXPECT_EQ(Server().RequestCount("/a.txt"), 2u);
    // Counts by path, so the query string does not matter, nor does the missing leading slash.
    EXPECT_EQ(Server().RequestCount("missing"), 1u);
    EXPECT_EQ(Server().RequestCount("/body.bin"), 0u);

    Server().ClearRequests();
    EXPECT_TRUE(Server().Requests().empty());
    EXPECT_EQ(Server().RequestCount("/a.txt"), 0u);

    std::lock_guard lock(heardMutex);
    EXPECT_EQ(heard, (std::vector<std::string>{"/a.txt", "/missing?x=1", "/a.txt"}));
}

// Lower bounds only: a busy machine makes a request longer, never shorter.
TEST_F(ContentServerTest, AnswerDelayHoldsEveryAnswer) {
    Server().SetAnswerDelay(100ms);
    TestClient client;
    // The second round reuses the connection and must wait again, unlike with the connection delay
    // in the next test.
    for (int i = 0; i < 2; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto result = client.Get(Url("/a.txt"));
        EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms) << "request " << i;
        EXPECT_EQ(result.body, "hello");
    }
    auto requests = Server().Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].clientPort, requests[1].clientPort) << "one kept-alive connection";
}

TEST_F(ContentServerTest, ConnectionDelayHoldsOnlyNewConnections) {
    Server().SetConnectionDelay(300ms);
    TestClient client;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(client.Get(Url("/a.txt")).status, 200);
    auto second = std::chrono::steady_clock::now();
    ASSERT_EQ(client.Get(Url("/a.txt")).status, 200);
    auto end = std::chrono::steady_clock::now();
    EXPECT_GE(second - start, 300ms);
    // An upper bound, unlike the other checks: the second request has to finish within 300 ms to
    // show that it did not wait.
    EXPECT_LT(end - second, 300ms) << "the kept-alive connection paid the delay again";

    // A second client has to open its own connection, which shows up as a new client port and a
    // new delay.
    TestClient other;
    start = std::chrono::steady_clock::now();
    ASSERT_EQ(other.Get(Url("/a.txt")).status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    auto requests = Server().Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].clientPort, requests[1].clientPort);
    EXPECT_NE(requests[1].clientPort, requests[2].clientPort);
}

TEST_F(ContentServerTest, StopCutsADelayedConnectionShort) {
    Server().SetConnectionDelay(60s);
    auto delayed = std::async(std::launch::async, [&] { return Fetch(Url("/a.txt")); });
    // Gives the client time to connect before the stop. If it has not connected by then, its
    // request fails and the checks below still hold.
    std::this_thread::sleep_for(50ms);
    auto start = std::chrono::steady_clock::now();
    Server().Stop();
    // Far below the 60 second delay, yet roomy enough for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_NE(delayed.get().status, 200);
}

TEST_F(ContentServerTest, AcceptedConnectionsHaveNoDelay) {
    TestClient client;
    ASSERT_EQ(client.Get(Url("/a.txt")).status, 200);

    // The server's end of the kept-alive connection is a socket of this process.
    int accepted = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::string name = entry.path().filename().string();
        // Stays -1 if the name is not a number, and getsockname then fails and the entry is
        // skipped.
        int fd = -1;
        std::from_chars(name.data(), name.data() + name.size(), fd);
        sockaddr_in local{};
        socklen_t length = sizeof local;
        int listening = 0;
        socklen_t optionLength = sizeof listening;
        // Keeps only IPv4 sockets whose local port is the server's. The client's end has that port
        // as its remote one and drops out, as does the listening socket through SO_ACCEPTCONN.
        // Descriptors that are not sockets fail the first call.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != Server().Port() ||
            getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optionLength) != 0 || listening)
            continue;
        int noDelay = 0;
        optionLength = sizeof noDelay;
        ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &optionLength), 0);
        EXPECT_EQ(noDelay, 1);
        ++accepted;
    }
    // Without this, a loop that matched nothing would pass unnoticed.
    EXPECT_EQ(accepted, 1);
}

}  // namespace
}  // namespace tools
