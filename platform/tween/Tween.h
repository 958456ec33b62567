#pragma once

#include <functional>
#include <memory>

#include "engine/RectTransform.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"
#include "tween/Ease.h"

namespace platform::tween {

// Which clock a delayed call counts on.
enum class TimeMode {
    // Game time: scaled by the time scale; a time scale of 0 holds it.
    Scaled,
    Unscaled,
};

namespace detail {
struct TweenState;
}

// A running animation or delayed call, driven by the engine's frames (each is
// a task owned by the engine), and the handle that names it.
//
// A tween steps once per frame, in the task step of every frame after the one
// it was started in; it completes in the first frame in which its duration
// has passed, with the target value set exactly, and then runs its completion
// action once. A tween that is killed, or whose transform is destroyed, ends
// without completing: its action never runs and is released at once. Ending
// the engine's tasks (Engine::ResetForTests) ends every tween the same way.
// Main thread; nothing blocks. An error raised by a completion action is
// written as an error line (the engine's rule for its tasks).
class Tween {
public:
    // The empty handle: names no tween.
    Tween() = default;

    // Tweens the transform's local scale from its value now to `to` over
    // `seconds` of game time with the easing curve (0 or less: the target is
    // set in the next frame). A transform that is none gives the empty handle.
    static Tween ScaleTo(const engine::Ref<engine::RectTransform>& target, engine::Vector3 to, double seconds,
                         Ease ease);
    // Runs `action` once, in the first frame in which `seconds` have passed on
    // the chosen clock.
    static Tween DelayedCall(double seconds, std::function<void()> action, TimeMode mode = TimeMode::Scaled);
    // Ends every tween running on the transform without completing it. None:
    // nothing happens.
    static void Kill(const engine::Ref<engine::RectTransform>& target);

    // Sets the action run when the tween completes (replacing an earlier one).
    // Ignored once the tween has ended.
    Tween& OnComplete(std::function<void()> action);
    // Ends this tween without completing it.
    void Kill();
    // True until the tween completes or ends otherwise.
    bool IsActive() const;

private:
    explicit Tween(std::shared_ptr<detail::TweenState> state) : _state(std::move(state)) {}

    std::shared_ptr<detail::TweenState> _state;
};

}  // namespace platform::tween
