/*
 * Checks the engine's main loop: when it runs frames, how long it lets an I/O driver wait between
 * them, what wakes it and what its reset clears. FakeDriver records the waits, and its onPoll hook
 * lets a test act from inside the loop. Two tests switch to the real clock; on the virtual one
 * time moves by whole frames, and real time passes only when the driver is asked to wait. The
 * state belongs to the whole process, so the fixture's scope has to surround each test.
 */
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ManualOperation.h"
#include "engine/Application.h"
#include "engine/EngineSettings.h"
#include "engine/FrameWait.h"
#include "engine/GameObject.h"
#include "engine/MainThreadContext.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "support/EngineTestScope.h"

namespace platform::engine {

namespace {

using std::chrono::nanoseconds;

// The cast cuts off the fraction: at 60 frames a second a frame is 16666666 ns. Tests that compare
// waits exactly rely on the engine cutting it the same way.
const nanoseconds Frame =
    std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double>(Engine::FrameSeconds));

// Records how the loop polls; really waits for the time asked (or a Wake).
class FakeDriver : public IoDriver {
public:
    void Poll(nanoseconds maxWait) override {
        waits.push_back(maxWait);
        // Each poll uses up one unit of pending work, before the hook runs.
        if (pendingPolls > 0)
            --pendingPolls;
        inPoll = true;
        if (onPoll)
            onPoll();
        inPoll = false;
        std::unique_lock lock(_mutex);
        // A Wake that came before this line is remembered in _woken, so the wait ends at once
        // instead of losing it. A maxWait of zero does not block.
        _wakeup.wait_for(lock, maxWait, [this] { return _woken; });
        // Several wakes before one poll count as one here, while wakes counts them all.
        _woken = false;
    }
    // Touches only the atomic counter and the guarded flag, so it can come from another thread.
    // The other fields have no lock and belong to the thread that polls.
    void Wake() override {
        ++wakes;
        std::lock_guard lock(_mutex);
        _woken = true;
        _wakeup.notify_all();
    }
    bool HasPendingWork() const override { return pendingPolls > 0; }

    std::vector<nanoseconds> waits;
    int pendingPolls = 0;
    bool inPoll = false;
    std::function<void()> onPoll;
    std::atomic<int> wakes = 0;

private:
    std::mutex _mutex;
    std::condition_variable _wakeup;
    bool _woken = false;
};

class QuitsInUpdate : public Component {
protected:
    void Update() override {
        if (Time::GetFrameCount() == 3)
            Application::Quit();
    }
};

class EngineTest : public ::testing::Test {
protected:
    EngineTestScope scope;
    FakeDriver driver;
};

TEST_F(EngineTest, TheRealLoopSleepsInThePollUntilTheNextFrameIsDue) {
    Engine::SetVirtualClock(false);
    Engine::SetIoDriver(&driver);
    driver.onPoll = [this] {
        // Tests for exactly six, so the quit is requested once, from inside the sixth poll. More
        // polls may follow before Run returns, hence the checks for at least six.
        if (driver.waits.size() == 6)
            Application::Quit();
    };
    Engine::Run();
    ASSERT_GE(driver.waits.size(), 6u);
    EXPECT_TRUE(std::any_of(driver.waits.begin(), driver.waits.end(),
                            [](nanoseconds wait) { return wait > wait.zero(); }));
    for (auto wait : driver.waits)
        EXPECT_LE(wait, Frame);
    EXPECT_GE(Time::GetFrameCount(), 1);
}

TEST_F(EngineTest, PostAndQuitWakeTheDriver) {
    Engine::SetIoDriver(&driver);
    EXPECT_EQ(Engine::GetIoDriver(), &driver);
    MainThreadContext::Post([] {});
    EXPECT_EQ(driver.wakes, 1);
    Application::Quit();
    EXPECT_EQ(driver.wakes, 2);
    Engine::SetIoDriver(nullptr);
    // With no driver set there is nothing to wake, so the count stays at 2.
    MainThreadContext::Post([] {});
    EXPECT_EQ(driver.wakes, 2);
}

TEST_F(EngineTest, TheRealLoopWithoutADriverIsWokenByPostedWork) {
    Engine::SetVirtualClock(false);
    // The post may arrive before Run starts or while it waits; the loop has to pick it up and quit
    // in both orders.
    std::thread poster([] { MainThreadContext::Post([] { Application::Quit(); }); });
    Engine::Run();
    poster.join();
    EXPECT_TRUE(Application::IsQuitRequested());
}

TEST_F(EngineTest, TheVirtualClockPollsForOneFrameOnlyWhileIoIsPending) {
    Engine::SetIoDriver(&driver);
    // pendingPolls is 3, 2 and 1 ahead of the first three polls, which therefore ask for a whole
    // Frame. It is 0 ahead of the other three, which ask for no wait.
    driver.pendingPolls = 3;
    Engine::AdvanceSeconds(6 * Engine::FrameSeconds);
    EXPECT_EQ(Time::GetFrameCount(), 6);
    EXPECT_EQ(driver.waits, (std::vector<nanoseconds>{Frame, Frame, Frame, nanoseconds(0), nanoseconds(0),
                                                      nanoseconds(0)}));
}

TEST_F(EngineTest, ACompletionInsidePollResumesItsTaskThereWithoutAFrame) {
    Engine::SetIoDriver(&driver);
    ManualOperation operation;
    driver.pendingPolls = 100;
    driver.onPoll = [&] {
        if (driver.waits.size() == 2)
            operation.Finish(200);
    };
    struct Resumed {
        bool insidePoll = false;
        std::int64_t frame = -1;
        int result = 0;
    } resumed;
    // Takes pointers instead of captures: a coroutine's parameters are copied into its frame,
    // while captures stay in the closure and are gone if that dies first.
    auto awaits = [](ManualOperation* op, FakeDriver* fake, Resumed* out) -> Task<> {
        out->result = co_await *op;
        *out = {fake->inPoll, Time::GetFrameCount(), out->result};
    };
    Engine::StartTask(awaits(&operation, &driver, &resumed));
    // The limit of one virtual second, or 60 frames, ends the test if the task is never resumed.
    EXPECT_TRUE(Engine::RunUntil([&] { return resumed.frame >= 0; }, 1));
    EXPECT_TRUE(resumed.insidePoll);
    EXPECT_EQ(resumed.frame, 2);  // the poll after frame 2, before frame 3
    EXPECT_EQ(resumed.result, 200);
}

TEST_F(EngineTest, RunUntilStopsAtItsVirtualOrWallLimit) {
    EXPECT_TRUE(Engine::RunUntil([] { return Time::GetFrameCount() == 5; }));
    EXPECT_EQ(Time::GetFrameCount(), 5);
    double start = Time::GetUnscaledTime();
    EXPECT_FALSE(Engine::RunUntil([] { return false; }, 2));
    EXPECT_NEAR(Time::GetUnscaledTime() - start, 2, 1e-6);

    // Pending I/O keeps virtual time close to real time: the wall limit ends it.
    Engine::SetIoDriver(&driver);
    // Each poll now really waits for about 16.7 ms, so 100 ms of wall time leave room for about
    // six frames, or 0.1 virtual seconds, far from the limit of 1000.
    driver.pendingPolls = 1'000'000;
    start = Time::GetUnscaledTime();
    EXPECT_FALSE(Engine::RunUntil([] { return false; }, 1000, std::chrono::milliseconds(100)));
    EXPECT_LT(Time::GetUnscaledTime() - start, 100);
}

TEST_F(EngineTest, QuitEndsRunAfterTheCurrentFrameAndStays) {
    GameObject::Create("quitter")->AddComponent<QuitsInUpdate>();
    Engine::Run();
    EXPECT_EQ(Time::GetFrameCount(), 3);
    // The quit request outlasts the first Run, so this one adds no frame.
    Engine::Run();
    EXPECT_EQ(Time::GetFrameCount(), 3);
}

TEST_F(EngineTest, ResetForTestsClearsEveryPieceOfEngineState) {
    int live = 0;
    // Lives in the coroutine's frame, so live drops back to 0 only when that frame is destroyed.
    struct Probe {
        explicit Probe(int& count) : _count(count) { ++_count; }
        ~Probe() { --_count; }
        int& _count;
    };
    auto holds = [](int* count) -> Task<> {
        Probe probe(*count);
        // Never true, so the task is still suspended when the reset comes and cannot end by
        // itself.
        co_await WaitUntil([] { return false; });
    };
    auto object = GameObject::Create("object");
    Engine::StartTask(holds(&live));
    bool postedRan = false;
    MainThreadContext::Post([&] { postedRan = true; });
    Engine::SetIoDriver(&driver);
    Application::Quit();
    Time::SetTimeScale(3);
    Engine::AdvanceSeconds(0.1);
    // Whatever the first post did no longer counts. The next post gets no frame before the reset,
    // so it is still queued then.
    postedRan = false;
    MainThreadContext::Post([&] { postedRan = true; });
    EngineSettings::Current().resourcesFolder = "elsewhere";
    EngineSettings::Current().isDebugBuild = true;

    Engine::ResetForTests();
    // The reset destroys the object even though this Ref still refers to it, and the Ref then
    // compares equal to null.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(Engine::GetIoDriver(), nullptr);
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_FALSE(Engine::IsVirtualClock());
    EXPECT_EQ(Time::GetFrameCount(), 0);
    EXPECT_EQ(Time::GetTime(), 0);
    EXPECT_EQ(Time::GetTimeScale(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene(), Scene{});
    EXPECT_EQ(Application::GetResourcesFolder(), "resources");
    EXPECT_FALSE(Application::IsDebugBuild());
    // Would run the second post if the reset had left it in the queue.
    Engine::RunFrame();
    EXPECT_FALSE(postedRan);
}

}  // namespace

}  // namespace platform::engine
