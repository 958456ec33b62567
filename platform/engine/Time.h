#pragma once

#include <cstdint>

namespace platform::engine {

// The engine's clock, read on the main thread. Values change only at the
// start of a frame and hold for the whole frame (and the wait after it).
// Real by default; under the virtual clock (Engine::SetVirtualClock) every
// frame lasts exactly Engine::FrameSeconds of unscaled time, without wall time.
class Time {
public:
    // Game time: the sum of the scaled frame deltas since the engine started.
    static double GetTime();
    // Unscaled time since the engine started.
    static double GetUnscaledTime();
    // This frame's duration, scaled by the time scale.
    static double GetDeltaTime();
    static double GetUnscaledDeltaTime();
    // 1 by default; 0 stops game time. Raises std::invalid_argument for a
    // negative or not-a-number scale.
    static double GetTimeScale();
    static void SetTimeScale(double scale);
    // Frames begun since the engine started: 0 before the first frame, n
    // during the n-th.
    static std::int64_t GetFrameCount();
};

}  // namespace platform::engine
