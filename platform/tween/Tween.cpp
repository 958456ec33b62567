#include "tween/Tween.h"

#include <optional>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/FrameWait.h"
#include "engine/Task.h"
#include "engine/Time.h"

namespace platform::tween {

namespace detail {

struct TweenState {
    // The scaled transform; absent for a delayed call.
    std::optional<engine::Ref<engine::RectTransform>> target;
    engine::Vector3 from;
    engine::Vector3 to;
    Ease ease = Ease::Linear;
    TimeMode mode = TimeMode::Scaled;
    double seconds = 0;
    double start = 0;
    std::function<void()> onComplete;
    bool ended = false;

    void End() {
        ended = true;
        onComplete = nullptr;
    }
};

}  // namespace detail

namespace {

using detail::TweenState;

// Frame times are sums of frame steps: a duration that ends on a frame
// boundary must not slip a frame through rounding.
constexpr double Tolerance = 1e-9;

// The tweens whose tasks are alive, for Kill by transform.
std::vector<TweenState*>& Running() {
    static std::vector<TweenState*> running;
    return running;
}

// Lists a tween while its task lives; a task destroyed before it completes
// (engine reset) ends the tween.
class Listing {
public:
    explicit Listing(TweenState& state) : _state(&state) { Running().push_back(_state); }
    ~Listing() {
        if (_state) {
            _state->End();
            Release();
        }
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    void Release() {
        std::erase(Running(), _state);
        _state = nullptr;
    }

private:
    TweenState* _state;
};

// Not-a-number and negative durations count as none.
double Duration(double seconds) {
    return seconds > 0 ? seconds : 0;
}

double Now(TimeMode mode) {
    return mode == TimeMode::Scaled ? engine::Time::GetTime() : engine::Time::GetUnscaledTime();
}

engine::Task<> Run(std::shared_ptr<TweenState> state) {
    Listing listing(*state);
    for (;;) {
        co_await engine::NextFrame();
        if (state->ended)
            co_return;
        if (state->target && !*state->target) {
            state->End();
            co_return;
        }
        double elapsed = Now(state->mode) - state->start;
        bool done = elapsed + Tolerance >= state->seconds;
        if (state->target) {
            auto& target = **state->target;
            target.localScale =
                done ? state->to
                     : engine::Vector3::LerpUnclamped(
                           state->from, state->to,
                           static_cast<float>(Evaluate(state->ease, elapsed / state->seconds)));
        }
        if (done)
            break;
    }
    auto action = std::move(state->onComplete);
    state->End();
    // Unlisted before the action, which may start or kill tweens.
    listing.Release();
    if (action)
        action();
}

}  // namespace

Tween Tween::ScaleTo(const engine::Ref<engine::RectTransform>& target, engine::Vector3 to, double seconds,
                     Ease ease) {
    if (!target)
        return {};
    auto state = std::make_shared<TweenState>();
    state->target = target;
    state->from = target->localScale;
    state->to = to;
    state->ease = ease;
    state->seconds = Duration(seconds);
    state->start = Now(TimeMode::Scaled);
    engine::Engine::StartTask(Run(state));
    return Tween(std::move(state));
}

Tween Tween::DelayedCall(double seconds, std::function<void()> action, TimeMode mode) {
    auto state = std::make_shared<TweenState>();
    state->mode = mode;
    state->seconds = Duration(seconds);
    state->start = Now(mode);
    state->onComplete = std::move(action);
    engine::Engine::StartTask(Run(state));
    return Tween(std::move(state));
}

void Tween::Kill(const engine::Ref<engine::RectTransform>& target) {
    auto* transform = target.Get();
    if (!transform)
        return;
    for (auto* state : Running())
        if (state->target && state->target->Get() == transform)
            state->End();
}

Tween& Tween::OnComplete(std::function<void()> action) {
    if (_state && !_state->ended)
        _state->onComplete = std::move(action);
    return *this;
}

void Tween::Kill() {
    if (_state)
        _state->End();
}

bool Tween::IsActive() const {
    return _state && !_state->ended;
}

}  // namespace platform::tween
