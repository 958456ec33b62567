#include "net/HttpRequest.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "TestCertificate.h"
#include "TestTask.h"
#include "net/HttpClient.h"

namespace platform::net {
namespace {

using namespace std::chrono_literals;

// Drives the client until the request has finished.
void Finish(HttpRequest& request) {
    for (int round = 0; round < 1000 && request.result == HttpResult::InProgress; ++round)
        HttpClient::Instance().Poll(100ms);
    ASSERT_NE(request.result, HttpResult::InProgress);
}

// A port on which nothing listens: bound but never listening, so connecting is refused.
class RefusingPort {
public:
    RefusingPort() : _socket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(_socket); }
    int port = 0;

private:
    int _socket;
};

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("net-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

class HttpRequestTest : public ::testing::Test {
protected:
    void TearDown() override { HttpClient::ResetForTests(); }

    LoopbackServer server;
};

struct AnswerCase {
    std::string path;
    HttpResult result;
    long responseCode;
    std::string error;
    std::string body;
};

TEST_F(HttpRequestTest, ReportsTheServersAnswer) {
    const std::vector<AnswerCase> cases = {
        {"/hello", HttpResult::Success, 200, "", "hello world"},
        {"/empty", HttpResult::Success, 200, "", ""},
        {"/slow", HttpResult::Success, 200, "", "0123456789"},
        {"/status/404", HttpResult::ProtocolError, 404, "HTTP/1.1 404 Not Found", "oops"},
        {"/status/500", HttpResult::ProtocolError, 500, "HTTP/1.1 500 Internal Server Error", "oops"},
        {"/status/599", HttpResult::ProtocolError, 599, "HTTP/1.1 599", "oops"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.path);
        auto request = HttpRequest::Get(server.Url(expected.path), 5);
        Finish(*request);
        EXPECT_EQ(request->result, expected.result);
        EXPECT_EQ(request->responseCode, expected.responseCode);
        EXPECT_EQ(request->error, expected.error);
        EXPECT_EQ(request->Text(), expected.body);
        EXPECT_EQ(std::string(request->Bytes().begin(), request->Bytes().end()), expected.body);
    }
}

TEST_F(HttpRequestTest, BodyCutShortIsADataProcessingError) {
    for (const std::string path : {"/cut-length", "/cut-chunked"}) {
        SCOPED_TRACE(path);
        auto request = HttpRequest::Get(server.Url(path), 5);
        Finish(*request);
        EXPECT_EQ(request->result, HttpResult::DataProcessingError);
        EXPECT_EQ(request->responseCode, 200);
        EXPECT_TRUE(request->error.starts_with("transfer closed with")) << request->error;
    }
}

TEST_F(HttpRequestTest, StallBeyondTheTimeoutIsAConnectionError) {
    auto request = HttpRequest::Get(server.Url("/stall"), 0.3);
    Finish(*request);
    EXPECT_EQ(request->result, HttpResult::ConnectionError);
    EXPECT_EQ(request->responseCode, 0);
    EXPECT_TRUE(request->error.starts_with("Operation timed out after")) << request->error;
}

TEST_F(HttpRequestTest, UnreachableAddressesAreConnectionErrors) {
    RefusingPort refusing;
    TempFolder folder;
    for (const std::string& url :
         std::vector<std::string>{"http://127.0.0.1:" + std::to_string(refusing.port) + "/x",
                                  "file://" + (folder.path / "missing.txt").string(), "ftp://127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        auto request = HttpRequest::Get(url, 5);
        Finish(*request);
        EXPECT_EQ(request->result, HttpResult::ConnectionError);
        EXPECT_EQ(request->responseCode, 0);
        EXPECT_FALSE(request->error.empty());
    }
}

TEST_F(HttpRequestTest, ReadsFileAddresses) {
    TempFolder folder;
    std::ofstream(folder.path / "data.txt") << "file body";
    std::ofstream(folder.path / "empty.txt").flush();
    const std::string data = (folder.path / "data.txt").string();
    const struct {
        std::string url;
        std::string body;
    } cases[] = {
        {"file://" + data, "file body"},
        {"file:///" + data, "file body"},  // "file:////abs": the path "//abs" is "/abs"
        {"file://" + (folder.path / "empty.txt").string(), ""},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.url);
        auto request = HttpRequest::Get(expected.url, 5);
        Finish(*request);
        EXPECT_EQ(request->result, HttpResult::Success);
        EXPECT_EQ(request->responseCode, 0);
        EXPECT_EQ(request->Text(), expected.body);
    }
}

TEST_F(HttpRequestTest, HttpsVerifiesPeerAndHost) {
    const struct {
        const char* name;
        std::string subjectAltName;
        bool trustCertificate;
        HttpResult result;
    } cases[] = {
        {"trusted", "IP:127.0.0.1", true, HttpResult::Success},
        {"unknown issuer", "IP:127.0.0.1", false, HttpResult::ConnectionError},
        {"other host", "DNS:other.invalid", true, HttpResult::ConnectionError},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        TempFolder folder;
        const auto files = TestCertificate::Write(folder.path, expected.subjectAltName);
        LoopbackServer secure(
            std::make_unique<httplib::SSLServer>(files.certificateFile.c_str(), files.keyFile.c_str()),
            "https");
        HttpClient::Instance().SetCaBundlePath(
            expected.trustCertificate ? std::optional(files.certificateFile) : std::nullopt);
        auto request = HttpRequest::Get(secure.Url("/hello"), 5);
        Finish(*request);
        EXPECT_EQ(request->result, expected.result) << request->error;
        EXPECT_EQ(request->Text(), expected.result == HttpResult::Success ? "hello world" : "");
        HttpClient::ResetForTests();
    }
}

TEST_F(HttpRequestTest, DisposeAbortsARunningRequest) {
    auto request = HttpRequest::Get(server.Url("/stall"), 5);
    HttpClient::Instance().Poll(50ms);
    request->Dispose();
    request->Dispose();
    EXPECT_FALSE(HttpClient::Instance().HasPendingWork());
    server.Release();
    HttpClient::Instance().Poll(200ms);
    EXPECT_EQ(request->result, HttpResult::InProgress);
}

TEST_F(HttpRequestTest, DisposeFreesTheBodyAndKeepsTheOutcome) {
    auto request = HttpRequest::Get(server.Url("/status/404"), 5);
    Finish(*request);
    request->Dispose();
    EXPECT_EQ(request->result, HttpResult::ProtocolError);
    EXPECT_EQ(request->responseCode, 404);
    EXPECT_EQ(request->Text(), "");
}

// Awaits the request and records what it saw.
TestTask AwaitRequest(HttpRequest& request, std::vector<std::string>& seen) {
    HttpRequest& finished = co_await request;
    seen.push_back(ToString(finished.result) + " " + finished.Text());
}

TEST_F(HttpRequestTest, AwaitResumesInsideThePollThatFinishesTheRequest) {
    auto request = HttpRequest::Get(server.Url("/hello"), 5);
    std::vector<std::string> seen;
    TestTask task = AwaitRequest(*request, seen);
    EXPECT_TRUE(seen.empty());
    while (request->result == HttpResult::InProgress) {
        EXPECT_TRUE(seen.empty());
        HttpClient::Instance().Poll(100ms);
    }
    EXPECT_EQ(seen, std::vector<std::string>{"Success hello world"});
    EXPECT_TRUE(task.Done());
}

TEST_F(HttpRequestTest, AwaitOfAFinishedRequestResumesAtOnce) {
    auto request = HttpRequest::Get(server.Url("/status/500"), 5);
    Finish(*request);
    std::vector<std::string> seen;
    TestTask task = AwaitRequest(*request, seen);
    EXPECT_EQ(seen, std::vector<std::string>{"ProtocolError oops"});
    EXPECT_TRUE(task.Done());
}

TEST_F(HttpRequestTest, DisposedRequestResumesNoOne) {
    auto request = HttpRequest::Get(server.Url("/stall"), 5);
    std::vector<std::string> seen;
    TestTask task = AwaitRequest(*request, seen);
    HttpClient::Instance().Poll(50ms);
    request->Dispose();
    server.Release();
    HttpClient::Instance().Poll(200ms);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(task.Done());
    // The suspended frame may outlive the request it waited on.
    request.reset();
    task.Destroy();
}

TEST_F(HttpRequestTest, DestroyedWaiterIsNotResumed) {
    auto request = HttpRequest::Get(server.Url("/hello"), 5);
    std::vector<std::string> seen;
    TestTask task = AwaitRequest(*request, seen);
    task.Destroy();
    Finish(*request);
    EXPECT_EQ(request->result, HttpResult::Success);
    EXPECT_TRUE(seen.empty());
}

// Owns its request, as a component's task does.
TestTask FetchOwned(std::string url, std::vector<std::string>& seen) {
    auto request = HttpRequest::Get(url, 5);
    HttpRequest& finished = co_await *request;
    seen.push_back(ToString(finished.result));
}

TEST_F(HttpRequestTest, DestroyingTheOwnerAbortsItsRequest) {
    std::vector<std::string> seen;
    TestTask task = FetchOwned(server.Url("/stall"), seen);
    HttpClient::Instance().Poll(50ms);
    EXPECT_TRUE(HttpClient::Instance().HasPendingWork());
    task.Destroy();
    EXPECT_FALSE(HttpClient::Instance().HasPendingWork());
    EXPECT_TRUE(seen.empty());
}

TestTask AwaitExpectingRefusal(HttpRequest& request, std::vector<std::string>& seen) {
    try {
        co_await request;
    } catch (const std::logic_error&) {
        seen.push_back("refused");
    }
}

TEST_F(HttpRequestTest, SecondWaiterIsRefused) {
    auto request = HttpRequest::Get(server.Url("/hello"), 5);
    std::vector<std::string> first, second;
    TestTask waiting = AwaitRequest(*request, first);
    TestTask refused = AwaitExpectingRefusal(*request, second);
    EXPECT_EQ(second, std::vector<std::string>{"refused"});
    Finish(*request);
    EXPECT_EQ(first, std::vector<std::string>{"Success hello world"});
}

// Blocks on a second request from inside the resumed task, as a synchronous
// read inside a task does.
TestTask AwaitThenReadBlocking(HttpRequest& first, std::string url, std::vector<std::string>& seen) {
    co_await first;
    auto second = HttpRequest::Get(url, 5);
    while (second->result == HttpResult::InProgress)
        HttpClient::Instance().Poll(100ms);
    seen.push_back(first.Text() + " / " + second->Text());
}

TEST_F(HttpRequestTest, ResumedTaskMayPollAgain) {
    auto first = HttpRequest::Get(server.Url("/hello"), 5);
    auto other = HttpRequest::Get(server.Url("/slow"), 5);
    std::vector<std::string> seen;
    TestTask blocking = AwaitThenReadBlocking(*first, server.Url("/slow"), seen);
    TestTask waiting = AwaitRequest(*other, seen);
    for (int round = 0; round < 1000 && !(blocking.Done() && waiting.Done()); ++round)
        HttpClient::Instance().Poll(100ms);
    EXPECT_THAT(seen, ::testing::UnorderedElementsAre("hello world / 0123456789", "Success 0123456789"));
}

}  // namespace
}  // namespace platform::net
