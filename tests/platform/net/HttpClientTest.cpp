#include "net/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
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

    // Polls without waiting, as a frame loop does at the end of a frame, until `done` holds or a
    // generous time has passed.
    void PollWithoutWaitingUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < end)
            client.Poll(0ms);
    }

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

struct PacingCase {
    std::string name;
    bool sunk;
};

void PrintTo(const PacingCase& pacingCase, std::ostream* out) {
    *out << pacingCase.name;
}

class HttpClientPacingTest : public HttpClientTest, public ::testing::WithParamInterface<PacingCase> {};

// A fast answer is taken in over many short Polls, paused in between; no piece may be lost, repeated or
// moved on the way.
TEST_P(HttpClientPacingTest, ALargeBodyArrivesWholeOverShortPolls) {
    constexpr std::size_t Size = 8u << 20;
    auto request = HttpRequest::Get(server.Url("/counting/" + std::to_string(Size)), 60);
    std::string sunk;
    if (GetParam().sunk)
        request->SetBodySink([&sunk](std::span<const std::uint8_t> bytes) {
            sunk.append(bytes.begin(), bytes.end());
            return true;
        });
    PollWithoutWaitingUntil([&] { return request->result != HttpResult::InProgress; });
    ASSERT_EQ(request->result, HttpResult::Success) << request->error;
    const std::string& body = GetParam().sunk ? sunk : request->Text();
    EXPECT_EQ(body.size(), Size);
    EXPECT_TRUE(body == CountingBody(Size));
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpClientPacingTest,
                         ::testing::Values(PacingCase{"Kept", false}, PacingCase{"Sunk", true}),
                         [](const auto& info) { return info.param.name; });

// Each piece takes longer than a Poll's budget, so every Poll pauses the transfer after one piece and
// the next Poll resumes it by handing the kept piece over; a refusal then must still end the request.
TEST_F(HttpClientTest, ASinkRefusingAResumedPieceEndsTheRequest) {
    auto request = HttpRequest::Get(server.Url("/counting/8388608"), 60);
    int pieces = 0;
    request->SetBodySink([&pieces](std::span<const std::uint8_t>) {
        std::this_thread::sleep_for(1ms);
        return ++pieces < 3;
    });
    PollWithoutWaitingUntil([&] { return request->result != HttpResult::InProgress; });
    EXPECT_EQ(request->result, HttpResult::DataProcessingError) << request->error;
    EXPECT_EQ(pieces, 3);
}

// Every transfer takes a piece in every Poll, so a small answer never waits behind a large one that
// spends each Poll's budget.
TEST_F(HttpClientTest, ASmallAnswerIsNotHeldBehindALargeOne) {
    auto large = HttpRequest::Get(server.Url("/counting/33554432"), 60);
    int pieces = 0;
    large->SetBodySink([&pieces](std::span<const std::uint8_t>) {
        std::this_thread::sleep_for(1ms);
        ++pieces;
        return true;
    });
    PollWithoutWaitingUntil([&] { return pieces > 0; });
    auto small = HttpRequest::Get(server.Url("/hello"), 5);
    PollWithoutWaitingUntil([&] { return small->result != HttpResult::InProgress; });
    EXPECT_EQ(small->result, HttpResult::Success) << small->error;
    EXPECT_EQ(large->result, HttpResult::InProgress);
}

}  // namespace
}  // namespace platform::net
