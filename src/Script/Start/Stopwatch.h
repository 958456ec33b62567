#pragma once

#include <chrono>
#include <cstdint>

// Measures elapsed wall time for the boot's timing lines, on the steady clock (not the engine's clock, which
// a test may drive). Any thread, but not shared between threads.
class Stopwatch {
public:
    // Stopped, at zero.
    Stopwatch() = default;

    // Running from now.
    static Stopwatch StartNew() {
        Stopwatch stopwatch;
        stopwatch.Restart();
        return stopwatch;
    }

    // Back to zero, running from now.
    void Restart() {
        _running = true;
        _start = Clock::now();
    }

    // Whole milliseconds since the last Restart; 0 for a stopwatch that never ran.
    std::int64_t ElapsedMilliseconds() const {
        if (!_running)
            return 0;
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - _start).count();
    }

private:
    using Clock = std::chrono::steady_clock;

    bool _running = false;
    Clock::time_point _start;
};
