// The longest frame of the main thread while work runs, against the frames of an idle engine. Frames run on
// the real clock at the engine's rate; a frame's length is the wall time between the start of one frame and
// the start of the next. Needs a live engine (an engine test scope); switches it to the real clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>

#include "engine/Engine.h"

namespace frame_loop {

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The longest interval between consecutive frames that begins at a frame for which `inWindow` held. Call
// Frame once per frame.
class FrameIntervals {
public:
    void Frame(bool inWindow) {
        const auto now = Clock::now();
        if (_last && _lastInWindow) {
            _longest = std::max(_longest, std::chrono::duration<double, std::milli>(now - *_last).count());
            ++_frames;
        }
        _last = now;
        _lastInWindow = inWindow;
    }
    double Longest() const { return _longest; }
    std::size_t Frames() const { return _frames; }

private:
    std::optional<Clock::time_point> _last;
    bool _lastInWindow = false;
    double _longest = 0;
    std::size_t _frames = 0;
};

struct FrameMeasure {
    // The longest frame, in milliseconds.
    double longest = 0;
    std::size_t frames = 0;
    // From the call to the frame at which `done` held.
    double elapsed = 0;
    // False when the time limit came first.
    bool finished = false;
};

// Runs frames until `done` holds (tested after each frame), measuring every frame from the first on.
inline FrameMeasure MeasureFramesUntil(const std::function<bool()>& done, double maxSeconds = 120) {
    platform::engine::Engine::SetVirtualClock(false);
    FrameIntervals intervals;
    const auto start = Clock::now();
    FrameMeasure measure;
    intervals.Frame(true);
    measure.finished = platform::engine::Engine::RunUntil(
        [&] {
            intervals.Frame(true);
            return done();
        },
        maxSeconds, std::chrono::milliseconds(static_cast<long>(maxSeconds * 1000)));
    measure.elapsed = MillisecondsSince(start);
    measure.longest = intervals.Longest();
    measure.frames = intervals.Frames();
    return measure;
}

// The longest of `seconds` of frames with nothing to do.
inline double IdleLongestFrame(double seconds) {
    const auto start = Clock::now();
    return MeasureFramesUntil([&] { return MillisecondsSince(start) >= seconds * 1000; }, seconds + 10)
        .longest;
}

// One line: what ran, its longest frame, and that against the idle frame.
inline void PrintFrames(const char* what, const FrameMeasure& measure, double idle) {
    std::printf("  %-52s longest frame %7.2f ms (idle %5.2f ms, +%6.2f ms), %4zu frames, %8.1f ms%s\n", what,
                measure.longest, idle, measure.longest - idle, measure.frames, measure.elapsed,
                measure.finished ? "" : " (did not finish)");
}

}  // namespace frame_loop
