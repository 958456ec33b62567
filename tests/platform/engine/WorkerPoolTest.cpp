#include "engine/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Task.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace platform::engine {

namespace {

using namespace std::chrono_literals;

class Host : public Component {};

struct Outcome {
    std::optional<std::string> value;
    std::optional<std::string> error;
    bool resumedOnMain = false;
};

Task<> AwaitJob(std::function<std::string()> job, Outcome* outcome) {
    const auto mainThread = std::this_thread::get_id();
    try {
        outcome->value = co_await RunOnWorker(std::move(job));
    } catch (const std::exception& error) {
        outcome->error = error.what();
    }
    outcome->resumedOnMain = std::this_thread::get_id() == mainThread;
}

class WorkerPoolTest : public ::testing::Test {
protected:
    EngineTestScope scope;
    LogCapture log;
    Ref<GameObject> object = GameObject::Create("host");
    Ref<Host> host = object->AddComponent<Host>();
};

TEST_F(WorkerPoolTest, AJobRunsOffTheMainThreadAndItsResultComesBackOnIt) {
    const auto mainThread = std::this_thread::get_id();
    Outcome outcome;
    host->StartCoroutine(AwaitJob(
        [mainThread] {
            // Real work outlasts many virtual frames: the virtual clock must wait for it.
            std::this_thread::sleep_for(50ms);
            return std::string(std::this_thread::get_id() == mainThread ? "main" : "worker");
        },
        &outcome));
    EXPECT_FALSE(outcome.value);  // never completes inside the starting frame

    ASSERT_TRUE(Engine::RunUntil([&] { return outcome.value.has_value(); }, 1));
    EXPECT_EQ(*outcome.value, "worker");
    EXPECT_TRUE(outcome.resumedOnMain);
    EXPECT_EQ(WorkerPool::PendingJobs(), 0u);
}

TEST_F(WorkerPoolTest, AJobsErrorIsRaisedInTheAwaitingTask) {
    Outcome outcome;
    host->StartCoroutine(AwaitJob([]() -> std::string { throw std::runtime_error("disk full"); }, &outcome));
    ASSERT_TRUE(Engine::RunUntil([&] { return outcome.error.has_value(); }, 1));
    EXPECT_EQ(*outcome.error, "disk full");
    EXPECT_FALSE(outcome.value);
}

TEST_F(WorkerPoolTest, AMoveOnlyJobFits) {
    std::optional<int> result;
    auto task = [](std::optional<int>* out) -> Task<> {
        auto owned = std::make_unique<int>(7);
        auto job = [owned = std::move(owned)] { return *owned * 6; };
        *out = co_await RunOnWorker(std::move(job));
    };
    host->StartCoroutine(task(&result));
    ASSERT_TRUE(Engine::RunUntil([&] { return result.has_value(); }, 1));
    EXPECT_EQ(*result, 42);
}

TEST_F(WorkerPoolTest, AJobWhoseTaskWentAwayEndsAndItsResultIsDropped) {
    std::atomic<bool> release = false;
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    Outcome outcome;
    host->StartCoroutine(AwaitJob(
        [&release, held = std::move(held)] {
            while (!release)
                std::this_thread::sleep_for(1ms);
            return std::string("late");
        },
        &outcome));

    GameObject::Destroy(object);
    Engine::RunFrame();
    release = true;
    WorkerPool::WaitUntilIdle();
    Engine::AdvanceSeconds(0.1);

    EXPECT_FALSE(outcome.value);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(WorkerPool::PendingJobs(), 0u);
}

TEST_F(WorkerPoolTest, ASubmittedJobsErrorIsLoggedAndTheEngineResetWaitsForRunningJobs) {
    WorkerPool::Submit([] { throw std::runtime_error("checkpoint failed"); });
    std::atomic<bool> finished = false;
    WorkerPool::Submit([&finished] {
        std::this_thread::sleep_for(20ms);
        finished = true;
    });
    Engine::ResetForTests();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(log.Contains("checkpoint failed"));
}

TEST_F(WorkerPoolTest, JobsRunSideBySide) {
    ASSERT_GE(WorkerPool::ThreadCount(), 2u);
    std::atomic<int> arrived = 0;
    std::atomic<bool> metEachOther = false;
    for (int i = 0; i < 2; ++i)
        WorkerPool::Submit([&] {
            ++arrived;
            auto end = std::chrono::steady_clock::now() + 5s;
            while (arrived < 2 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(1ms);
            metEachOther = arrived == 2;
        });
    WorkerPool::WaitUntilIdle();
    EXPECT_TRUE(metEachOther);
}

}  // namespace

}  // namespace platform::engine
