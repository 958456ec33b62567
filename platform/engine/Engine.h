#pragma once

#include <chrono>
#include <functional>

#include "engine/IoDriver.h"
#include "engine/Task.h"

namespace platform::engine {

// The engine's process-wide state and its frame loop. Main thread, unless a
// function says otherwise; not re-entrant (no frame from inside a frame).
//
// A frame, RunFrame: the clock advances (Time); posted main-thread work runs;
// Start of the components due to start; Update of every component of an
// active object; the task step resumes the tasks whose waits are due (the
// engine's waits; other awaitables resume their tasks when their operation
// ends); destroyed objects are deleted.
//
// Between frames the loop never busy-waits. Real clock: it sleeps until the
// next frame is due (FrameSeconds after the last began) or it is woken (Post,
// Quit), inside the registered IoDriver's Poll, which delivers I/O
// completions meanwhile, or else on its own waiter. Virtual clock: frames run
// back to back, except that while the IoDriver has pending work each gap polls
// it for up to one frame of real time, so virtual time advances one frame per
// poll and never runs far ahead of real I/O.
class Engine {
public:
    // Frame length: the real loop's target, the virtual clock's step.
    static constexpr double FrameSeconds = 1.0 / 60;

    // Starts a task owned by the engine without waiting: its first step runs at
    // once, before this returns. It ends with its last step (or ResetForTests).
    template <class T>
    static void StartTask(Task<T> task) {
        detail::TaskAccess::Start(std::move(task), nullptr);
    }

    // The one I/O driver slot; nullptr clears it. The driver must stay alive
    // while it is set.
    static void SetIoDriver(IoDriver* driver);
    static IoDriver* GetIoDriver();

    // One frame, then nothing else.
    static void RunFrame();
    // Frames and the waits between them until Application::Quit.
    static void Run();

    // Switches between the real clock (the default) and the virtual one.
    static void SetVirtualClock(bool enabled);
    static bool IsVirtualClock();

    // Test helpers. Each runs frames with the waits between them (as Run does)
    // and then returns.
    // Until `seconds` of unscaled time have passed.
    static void AdvanceSeconds(double seconds);
    // Until `done` holds (tested before the first frame and after each); false
    // when `maxSeconds` of unscaled time or `wallTimeout` of wall time passed
    // first.
    static bool RunUntil(const std::function<bool()>& done, double maxSeconds = 60,
                         std::chrono::milliseconds wallTimeout = std::chrono::seconds(10));

    // Test-only: destroys every task (its frames), every object and every
    // posted work, clears the I/O driver slot and the quit request, resets the
    // clock (real, time scale 1, frame 0) and the scenes, and restores the
    // EngineSettings defaults.
    static void ResetForTests();
};

}  // namespace platform::engine
