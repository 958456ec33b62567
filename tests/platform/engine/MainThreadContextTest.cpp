/*
 * Checks that work posted to the main thread waits for a frame and then runs there in the order it
 * was posted. One test posts from four threads at once and compares ticket numbers; the other
 * posts from inside running work and lets one piece of work throw. Each test posts first, then
 * lets Engine::RunFrame do the work and compares what ran.
 */
#include "engine/MainThreadContext.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace platform::engine {

namespace {

class MainThreadContextTest : public ::testing::Test {
protected:
    EngineTestScope scope;
    LogCapture log;
};

TEST_F(MainThreadContextTest, WorkFromSeveralThreadsRunsOnTheMainThreadInPostingOrder) {
    constexpr int Threads = 4;
    constexpr int PerThread = 250;
    const auto mainThread = std::this_thread::get_id();
    std::mutex postingOrder;
    int nextTicket = 0;
    std::vector<int> ran;
    bool allOnMain = true;

    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < PerThread; ++i) {
                // The ticket and the post together fix the posting order.
                std::lock_guard lock(postingOrder);
                int ticket = nextTicket++;
                // The ticket is copied because the variable is gone when the work runs; the rest
                // is captured by reference and outlives the frame. ran needs no lock, as the work
                // runs only once the threads are joined.
                MainThreadContext::Post([&, ticket] {
                    ran.push_back(ticket);
                    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                });
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(ran.empty());  // nothing runs before the next frame

    Engine::RunFrame();
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(Threads * PerThread));
    for (int i = 0; i < Threads * PerThread; ++i)
        ASSERT_EQ(ran[i], i);
    EXPECT_TRUE(allOnMain);
}

TEST_F(MainThreadContextTest, WorkPostedByPostedWorkWaitsAFrameAndErrorsAreLogged) {
    std::vector<std::string> ran;
    MainThreadContext::Post([&] {
        ran.push_back("a");
        MainThreadContext::Post([&] { ran.push_back("c"); });
    });
    // Sits between two good posts, so "b" shows that the work after an error still runs.
    MainThreadContext::Post([] { throw std::runtime_error("加载dll，x失败"); });
    MainThreadContext::Post([&] { ran.push_back("b"); });
    Engine::RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{LogLevel::Error, "加载dll，x失败"}}));
    Engine::RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace

}  // namespace platform::engine
