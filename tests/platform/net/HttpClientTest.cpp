#include "net/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "net/HttpRequest.h"

namespace platform::net {
namespace {

using namespace std::chrono_literals;

// Long enough that a Poll which fails to return early hangs the test until
// the test runner's timeout.
constexpr auto Forever = std::chrono::hours(1);

class HttpClientTest : public ::testing::Test {
protected:
    void TearDown() override { HttpClient::ResetForTests(); }

    HttpClient& client = HttpClient::Instance();
    LoopbackServer server;
};

TEST_F(HttpClientTest, WakeFromAnotherThreadEndsPoll) {
    std::thread waker([this] {
        std::this_thread::sleep_for(50ms);
        client.Wake();
    });
    client.Poll(Forever);
    waker.join();
}

TEST_F(HttpClientTest, PollReturnsWhenARequestFinishes) {
    auto request = HttpRequest::Get(server.Url("/slow"), 5);
    EXPECT_TRUE(client.HasPendingWork());
    client.Poll(Forever);
    EXPECT_EQ(request->result, HttpResult::Success);
    EXPECT_FALSE(client.HasPendingWork());
}

TEST_F(HttpClientTest, RunsManyRequestsAtOnce) {
    constexpr int Count = 50;
    server.SetGatherCount(Count);
    std::vector<std::unique_ptr<HttpRequest>> requests;
    for (int i = 0; i < Count; ++i)
        requests.push_back(HttpRequest::Get(server.Url("/gather/" + std::to_string(i)), 60));
    for (int round = 0; round < 1000 && client.HasPendingWork(); ++round)
        client.Poll(100ms);
    EXPECT_TRUE(server.Gathered());
    for (int i = 0; i < Count; ++i) {
        EXPECT_EQ(requests[i]->result, HttpResult::Success) << requests[i]->error;
        EXPECT_EQ(requests[i]->Text(), std::to_string(i));
    }
}

TEST_F(HttpClientTest, ReusesTheConnectionForTheSameHost) {
    for (int i = 0; i < 3; ++i) {
        auto request = HttpRequest::Get(server.Url("/hello"), 5);
        client.Poll(Forever);
        ASSERT_EQ(request->result, HttpResult::Success);
    }
    EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST_F(HttpClientTest, KeepsManyConnectionsPooled) {
    constexpr int Count = 20;
    server.SetGatherCount(Count);
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<HttpRequest>> requests;
        for (int i = 0; i < Count; ++i)
            requests.push_back(HttpRequest::Get(server.Url("/gather/0"), 60));
        for (int poll = 0; poll < 1000 && client.HasPendingWork(); ++poll)
            client.Poll(100ms);
        for (auto& request : requests)
            ASSERT_EQ(request->result, HttpResult::Success) << request->error;
    }
    EXPECT_EQ(server.ConnectionCount(), static_cast<std::size_t>(Count));
}

TEST_F(HttpClientTest, ResetDisposesRunningRequests) {
    auto request = HttpRequest::Get(server.Url("/stall"), 5);
    client.Poll(50ms);
    HttpClient::ResetForTests();
    EXPECT_FALSE(client.HasPendingWork());
    EXPECT_EQ(request->result, HttpResult::InProgress);
}

}  // namespace
}  // namespace platform::net
