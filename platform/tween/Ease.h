#pragma once

namespace platform::tween {

// Easing curves of the tweens: f(t) is the fraction of the way from the start
// value to the target after the fraction t of the duration.
enum class Ease {
    Linear,
    // f(t) = t^2 ((s + 1) t - s): dips below the start first (by about 0.1 of
    // the way), then runs to the target.
    InBack,
    // f(t) = 1 + (t - 1)^2 ((s + 1)(t - 1) + s): runs past the target (to
    // about 1.1 of the way), then settles on it.
    OutBack,
};

// The overshoot s of the back curves.
inline constexpr double BackOvershoot = 1.70158;

// f(t) for t clamped to [0, 1]; f(0) = 0 and f(1) = 1 for every curve.
double Evaluate(Ease ease, double t);

}  // namespace platform::tween
