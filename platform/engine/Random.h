#pragma once

namespace platform::engine {

// The engine's one shared uniform random generator; it starts from an
// unpredictable state. Main thread.
class Random {
public:
    // Restarts the sequence: the same state gives the same values.
    static void InitState(int state);
    // Uniform in [0, 1], both ends included.
    static float Value();
    // Uniform between min and max, both included (either order), computed in
    // single precision.
    static float Range(float min, float max);
};

}  // namespace platform::engine
