/*
 * Runs scale tweens and delayed calls on an engine whose clock the test moves by hand, frame by
 * frame or by a number of seconds. A tween is started through a static Tween call, advances only
 * while the engine runs frames, and ends by completing, by being killed, by losing its transform
 * or by an engine reset. The cases check the scale reached, how often the completion action ran
 * and whether the handle still reports an active tween.
 */
#include "tween/Tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace platform::tween {

namespace {

using engine::Engine;
using engine::RectTransform;
using engine::Ref;
using engine::Vector3;

constexpr double Frame = Engine::FrameSeconds;

class TweenTest : public ::testing::Test {
protected:
    Ref<RectTransform> NewTransform(const char* name = "Box") {
        return engine::GameObject::Create(name)->AddComponent<RectTransform>();
    }

    // Members are built in the order of declaration. `box` creates a game object in its
    // initializer, so the engine scope has to stand before it.
    engine::EngineTestScope scope;
    engine::LogCapture log;
    Ref<RectTransform> box = NewTransform();
    int completions = 0;
};

void ExpectScale(const Ref<RectTransform>& transform, float value) {
    EXPECT_FLOAT_EQ(transform->localScale.x, value);
    EXPECT_FLOAT_EQ(transform->localScale.y, value);
    EXPECT_FLOAT_EQ(transform->localScale.z, value);
}

TEST_F(TweenTest, ScaleFollowsTheCurveFrameByFrameAndCompletesOnceAtTheEnd) {
    box->localScale = Vector3::Zero();
    auto tween = Tween::ScaleTo(box, Vector3::One(), 0.25, Ease::OutBack).OnComplete([&] { ++completions; });
    ExpectScale(box, 0);  // the first step is in the next frame

    float peak = 0;
    // Covers frames 1 to 14 of 15, as 0.25 s is 15 frames. Frame 3, for instance, must show the
    // curve at 3/15 = 0.2, with the action not yet run.
    for (int frame = 1; frame < 15; ++frame) {
        Engine::RunFrame();
        ExpectScale(box, static_cast<float>(Evaluate(Ease::OutBack, frame / 15.0)));
        peak = std::max(peak, box->localScale.x);
        EXPECT_EQ(completions, 0) << "frame " << frame;
        EXPECT_TRUE(tween.IsActive());
    }
    EXPECT_NEAR(peak, 1.1, 0.01);

    Engine::RunFrame();  // 0.25 s have passed
    EXPECT_EQ(box->localScale, Vector3::One());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tween.IsActive());

    // A further second shows that the ended tween does not run its action again.
    Engine::AdvanceSeconds(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(TweenTest, StartsFromTheScaleAtTheStart) {
    box->localScale = {2, 2, 2};
    Tween::ScaleTo(box, Vector3::Zero(), 0.2, Ease::Linear);
    // Half of the 0.2 s has passed, so a linear tween from 2 to 0 stands at 1.
    Engine::AdvanceSeconds(0.1);
    ExpectScale(box, 1);
}

TEST_F(TweenTest, KillStopsEveryTweenOnTheTransformWithoutCompletingIt) {
    auto other = NewTransform("Other");
    int otherCompletions = 0;
    Tween::ScaleTo(box, Vector3::Zero(), 0.2, Ease::Linear).OnComplete([&] { ++completions; });
    Tween::ScaleTo(box, {3, 3, 3}, 0.5, Ease::Linear).OnComplete([&] { ++completions; });
    Tween::ScaleTo(other, Vector3::Zero(), 0.2, Ease::Linear).OnComplete([&] { ++otherCompletions; });
    Engine::AdvanceSeconds(0.1);
    // Two tweens write to the same scale, so the value is noted here rather than predicted. It
    // must not move after the kill.
    auto scaleAtKill = box->localScale;

    Tween::Kill(box);
    Engine::AdvanceSeconds(1);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(box->localScale, scaleAtKill);
    // The tween on the other transform was untouched by the kill and finished during the extra
    // second.
    EXPECT_EQ(otherCompletions, 1);
}

TEST_F(TweenTest, AKilledTweenReleasesItsActionAtOnce) {
    auto held = std::make_shared<int>(0);
    // The action holds a second reference to `held`. A count back at 1 right after Kill, with no
    // frame run in between, proves the action itself was destroyed.
    auto tween = Tween::ScaleTo(box, Vector3::Zero(), 0.2, Ease::Linear).OnComplete([held] { ++*held; });
    tween.Kill();
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_FALSE(tween.IsActive());
    tween.OnComplete([&] { ++completions; });  // ignored once ended
    Engine::AdvanceSeconds(1);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, ATweenWhoseTransformIsDestroyedEndsSilently) {
    auto tween = Tween::ScaleTo(box, Vector3::Zero(), 0.2, Ease::Linear).OnComplete([&] { ++completions; });
    Engine::AdvanceSeconds(0.1);
    // Destroys the game object halfway through. The tween must notice this by itself, with no
    // action run and nothing logged.
    engine::EngineObject::Destroy(&box->GetGameObject());
    Engine::AdvanceSeconds(1);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(TweenTest, TheCompletionActionMayStartTheNextTweenOnTheSameTransform) {
    Tween::ScaleTo(box, Vector3::Zero(), 0.1, Ease::Linear).OnComplete([&] {
        ++completions;
        // This kill runs inside the action of a tween that is just ending, so the list of tweens
        // changes while the engine works through it. It has to come before the new ScaleTo, which
        // it would otherwise kill too.
        Tween::Kill(box);
        Tween::ScaleTo(box, {2, 2, 2}, 0.1, Ease::Linear).OnComplete([&] { ++completions; });
    });
    Engine::AdvanceSeconds(0.1);
    EXPECT_EQ(completions, 1);
    ExpectScale(box, 0);
    Engine::AdvanceSeconds(0.1);
    EXPECT_EQ(completions, 2);
    ExpectScale(box, 2);
}

TEST_F(TweenTest, GameTimeHoldsAScaleTweenWhileTheTimeScaleIsZero) {
    engine::Time::SetTimeScale(0);
    Tween::ScaleTo(box, Vector3::Zero(), 0.2, Ease::Linear).OnComplete([&] { ++completions; });
    Engine::AdvanceSeconds(1);
    // A whole second at time scale 0 leaves the box at its initial scale of 1. Once time runs
    // again the tween still needs its full 0.2 s.
    ExpectScale(box, 1);
    engine::Time::SetTimeScale(1);
    Engine::AdvanceSeconds(0.2);
    EXPECT_EQ(completions, 1);
}

// One row for a delayed call of 0.5 s. On the scaled clock the wait is 0.5 divided by the time
// scale, so a scale of 0.5 gives 1.0 s; the unscaled clock gives 0.5 s whatever the scale.
struct DelayCase {
    TimeMode mode;
    double timeScale;
    // Seconds of unscaled time after which the call runs; 0: never within 2 s.
    double runsAfter;
};

const DelayCase DelayCases[] = {
    {TimeMode::Scaled, 1, 0.5},     {TimeMode::Unscaled, 1, 0.5}, {TimeMode::Scaled, 0.5, 1.0},
    {TimeMode::Unscaled, 0.5, 0.5}, {TimeMode::Scaled, 0, 0},     {TimeMode::Unscaled, 0, 0.5},
};

TEST_F(TweenTest, DelayedCallCountsOnItsClock) {
    for (auto& delay : DelayCases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << static_cast<int>(delay.mode) << ", time scale " << delay.timeScale);
        engine::Time::SetTimeScale(delay.timeScale);
        int calls = 0;
        Tween::DelayedCall(
            0.5, [&] { ++calls; }, delay.mode);
        if (delay.runsAfter == 0) {
            Engine::AdvanceSeconds(2);
            EXPECT_EQ(calls, 0);
        } else {
            // Stops one frame short of the due time, so that the single frame after it must be the
            // one that runs the call.
            Engine::AdvanceSeconds(delay.runsAfter - Frame);
            EXPECT_EQ(calls, 0);
            Engine::RunFrame();
            EXPECT_EQ(calls, 1);
            Engine::AdvanceSeconds(1);
            EXPECT_EQ(calls, 1);
        }
        // `calls` is local to this round and captured by reference, so a call that never came due
        // must not outlive the round.
        Engine::ResetForTests();  // ends a call still waiting
        Engine::SetVirtualClock(true);
    }
}

TEST_F(TweenTest, KillingADelayedCallPreventsIt) {
    auto call = Tween::DelayedCall(0.5, [&] { ++completions; });
    Engine::AdvanceSeconds(0.25);
    call.Kill();
    Engine::AdvanceSeconds(1);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, AnEngineResetEndsEveryTween) {
    auto tween = Tween::ScaleTo(box, Vector3::Zero(), 0.2, Ease::Linear).OnComplete([&] { ++completions; });
    auto call = Tween::DelayedCall(0.5, [&] { ++completions; });
    // Both handles outlive the reset and must report that they have ended, even though neither
    // action ran.
    Engine::ResetForTests();
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(call.IsActive());
    Engine::SetVirtualClock(true);
    auto next = NewTransform();
    Tween::Kill(next);  // the ended tweens are no longer listed
    Engine::AdvanceSeconds(1);
    EXPECT_EQ(completions, 0);
}

}  // namespace

}  // namespace platform::tween
