/*
 * Checks when a task that awaits a frame wait goes on: in which frame, at what game and unscaled
 * time, and in what order. The tests start small coroutines that note the clock or a name when
 * they resume, step the virtual clock with AdvanceSeconds or RunFrame, and then read the notes.
 * Starting a task runs it at once up to its first wait, so a wait counts from the frame in which
 * the task was started.
 */
#include "engine/FrameWait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "support/EngineTestScope.h"

namespace platform::engine {

namespace {

// The -1 values mark a task that has not resumed, since times and frame counts start at 0.
struct Resumed {
    double time = -1;
    double unscaledTime = -1;
    std::int64_t frame = -1;
};

// Writes through a pointer to the caller's local, which must outlive the task or at least its
// wait.
template <class Wait>
Task<> WaitThenRecord(double seconds, Resumed* resumed) {
    co_await Wait(seconds);
    *resumed = {Time::GetTime(), Time::GetUnscaledTime(), Time::GetFrameCount()};
}

// Frames are whole steps: a wait ends in the first frame at or past its end.
std::int64_t FramesFor(double seconds) {
    // At 60 frames a second, 0.5 s gives 30 frames and 0.001 s gives ceil(0.06), which is 1. Zero
    // seconds are raised to 1, as even an empty wait takes a frame. The 1e-6 keeps a rounding
    // error just above a whole number from adding a frame.
    return std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil(seconds / Engine::FrameSeconds - 1e-6)));
}

class FrameWaitTest : public ::testing::Test {
protected:
    EngineTestScope scope;
};

TEST_F(FrameWaitTest, SecondsEndInTheFirstFrameAtOrPastTheirEnd) {
    for (double seconds : {0.0, 0.001, Engine::FrameSeconds, 0.5, 1.0, 2.25}) {
        SCOPED_TRACE(seconds);
        Resumed game, real;
        Engine::StartTask(WaitThenRecord<WaitForSeconds>(seconds, &game));
        Engine::StartTask(WaitThenRecord<WaitForSecondsRealtime>(seconds, &real));
        auto start = Time::GetFrameCount();
        // Longer than the longest wait of 2.25 s, so both tasks are done before game and real go
        // out of scope.
        Engine::AdvanceSeconds(3);
        EXPECT_EQ(game.frame - start, FramesFor(seconds));
        EXPECT_EQ(real.frame - start, FramesFor(seconds));
    }
}

TEST_F(FrameWaitTest, TheTimeScaleSlowsGameTimeButNotRealtimeWaits) {
    Time::SetTimeScale(0.5);
    Resumed game, real;
    Engine::StartTask(WaitThenRecord<WaitForSeconds>(1, &game));
    Engine::StartTask(WaitThenRecord<WaitForSecondsRealtime>(1, &real));
    Engine::AdvanceSeconds(3);
    // At scale 0.5 one game second takes two unscaled ones, while the realtime wait still ends
    // after one.
    EXPECT_NEAR(game.unscaledTime, 2.0, 1e-6);
    EXPECT_NEAR(game.time, 1.0, 1e-6);
    EXPECT_NEAR(real.unscaledTime, 1.0, 1e-6);

    Time::SetTimeScale(0);
    Resumed stopped, stillReal;
    Engine::StartTask(WaitThenRecord<WaitForSeconds>(0.1, &stopped));
    Engine::StartTask(WaitThenRecord<WaitForSecondsRealtime>(0.1, &stillReal));
    Engine::AdvanceSeconds(5);
    // Game time stands still at scale 0, so this wait never falls due, however many frames run. It
    // is kept, and ends once the scale is back at 1.
    EXPECT_EQ(stopped.frame, -1);
    EXPECT_NE(stillReal.frame, -1);
    Time::SetTimeScale(1);
    Engine::AdvanceSeconds(0.2);
    EXPECT_NE(stopped.frame, -1);

    EXPECT_THROW(Time::SetTimeScale(-1), std::invalid_argument);
    // NaN compares false with everything, so a bare test for less than zero would let it through.
    EXPECT_THROW(Time::SetTimeScale(std::nan("")), std::invalid_argument);
}

TEST_F(FrameWaitTest, TheVirtualClockStepsWholeFrames) {
    Engine::AdvanceSeconds(1);
    EXPECT_EQ(Time::GetFrameCount(), 60);
    EXPECT_NEAR(Time::GetUnscaledTime(), 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(Time::GetUnscaledDeltaTime(), Engine::FrameSeconds);
    Time::SetTimeScale(2);
    Engine::RunFrame();
    EXPECT_DOUBLE_EQ(Time::GetDeltaTime(), 2 * Engine::FrameSeconds);
    // The new scale applies only to the frame run after it: 1 s plus 2/60 s is about 1.0333 s.
    EXPECT_NEAR(Time::GetTime(), 1.0 + 2 * Engine::FrameSeconds, 1e-9);
}

TEST_F(FrameWaitTest, WaitUntilTestsThePredicateOncePerFrame) {
    std::vector<std::int64_t> testedInFrame;
    bool resumed = false;
    auto waits = [](std::vector<std::int64_t>* tested, bool* done) -> Task<> {
        co_await WaitUntil([tested] {
            tested->push_back(Time::GetFrameCount());
            return Time::GetFrameCount() >= 4;
        });
        *done = true;
    };
    Engine::RunFrame();
    Engine::StartTask(waits(&testedInFrame, &resumed));
    EXPECT_EQ(testedInFrame, std::vector<std::int64_t>{1});  // once at the await
    // Ten frames run, but the predicate holds in frame 4 and is not called again, so the list ends
    // there.
    Engine::AdvanceSeconds(10 * Engine::FrameSeconds);
    EXPECT_EQ(testedInFrame, (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(resumed);
}

TEST_F(FrameWaitTest, WaitUntilContinuesAtOnceWhenAlreadyTrueAndPassesThePredicatesError) {
    std::vector<std::string> steps;
    auto waits = [](std::vector<std::string>* out) -> Task<> {
        co_await WaitUntil([] { return true; });
        out->push_back("at once");
        int calls = 0;
        try {
            co_await WaitUntil([&calls]() -> bool {
                // The first call, at the await, returns false and suspends the task. The second
                // comes in the next frame and throws, and the error comes out of co_await, where
                // the task can catch it, not out of RunFrame.
                if (++calls == 2)
                    throw std::runtime_error("predicate failed");
                return false;
            });
        } catch (const std::runtime_error& error) {
            out->push_back(error.what());
        }
    };
    Engine::StartTask(waits(&steps));
    EXPECT_EQ(steps, std::vector<std::string>{"at once"});
    Engine::RunFrame();
    EXPECT_EQ(steps, (std::vector<std::string>{"at once", "predicate failed"}));
}

TEST_F(FrameWaitTest, WaitsDueInOneFrameResumeInTheOrderTheyBegan) {
    std::vector<std::string> order;
    auto waits = [](std::vector<std::string>* out, std::string name, double seconds) -> Task<> {
        if (seconds > 0)
            co_await WaitForSeconds(seconds);
        else
            co_await NextFrame();
        out->push_back(name);
    };
    Engine::StartTask(waits(&order, "a", 0.0));
    // 0.01 s is shorter than a frame of about 0.0167 s, so this wait falls due together with the
    // two NextFrame waits. Resuming by kind of wait would put "b" before or after both instead of
    // between them.
    Engine::StartTask(waits(&order, "b", 0.01));
    Engine::StartTask(waits(&order, "c", 0.0));
    Engine::RunFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace

}  // namespace platform::engine
