#include "Script/Start/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(WorkerThreadTest, RunsItsBodyOnceOnAnotherThreadAndSeesWhatWasWrittenBeforeTheStart) {
    std::vector<int> handedOver;
    std::atomic<int> runs = 0;
    std::thread::id bodyThread;
    {
        WorkerThread worker([&] {
            ++runs;
            bodyThread = std::this_thread::get_id();
            handedOver.push_back(static_cast<int>(handedOver.size()));
        });
        EXPECT_FALSE(worker.IsStarted());
        handedOver = {0, 1};
        worker.Start();
        worker.Start();
        EXPECT_TRUE(worker.IsStarted());
    }
    // The holder waited for the body.
    EXPECT_EQ(runs, 1);
    EXPECT_NE(bodyThread, std::this_thread::get_id());
    EXPECT_EQ(handedOver, (std::vector<int>{0, 1, 2}));
}

TEST(WorkerThreadTest, AThreadNeverStartedNeverRuns) {
    bool ran = false;
    {
        WorkerThread worker([&] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

TEST(WorkerThreadTest, JoinAllWaitsForEveryStartedBody) {
    std::atomic<int> finished = 0;
    WorkerThread first([&] { ++finished; });
    WorkerThread second([&] { ++finished; });
    WorkerThread idle([&] { ++finished; });
    first.Start();
    second.Start();
    WorkerThread::JoinAll();
    EXPECT_EQ(finished, 2);
}

}  // namespace
