#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

namespace platform::engine {

// The engine's waits for frame-stepped tasks: `co_await WaitForSeconds(1.5)`.
// A waiting task is resumed by the frame loop in the task step of a later
// frame (never the frame in which it began to wait), after the components'
// Update; tasks due in one frame resume in the order they began to wait.
// Destroying a waiting coroutine (its owner was destroyed) withdraws the wait.
// Main thread; nothing here blocks.
class FrameWait {
public:
    FrameWait(const FrameWait&) = delete;
    FrameWait& operator=(const FrameWait&) = delete;

    bool await_ready() { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}

protected:
    FrameWait() = default;
    ~FrameWait();

private:
    friend class EngineCore;

    // Asked in the task step of each frame after the one the wait began in.
    virtual bool IsDue() = 0;
    virtual void OnSuspend() {}

    std::uint64_t _id = 0;
    std::int64_t _frame = 0;
    std::coroutine_handle<> _handle;
};

// Waits until `seconds` of game time (Time::GetTime, scaled by the time scale)
// have passed; at least until the next frame. A time scale of 0 holds it.
class WaitForSeconds final : public FrameWait {
public:
    explicit WaitForSeconds(double seconds) : _seconds(seconds) {}

private:
    bool IsDue() override;
    void OnSuspend() override;

    double _seconds;
    double _until = 0;
};

// Waits until `seconds` of unscaled time (Time::GetUnscaledTime) have passed;
// at least until the next frame.
class WaitForSecondsRealtime final : public FrameWait {
public:
    explicit WaitForSecondsRealtime(double seconds) : _seconds(seconds) {}

private:
    bool IsDue() override;
    void OnSuspend() override;

    double _seconds;
    double _until = 0;
};

// Continues at once when the predicate is already true; otherwise tests it
// once per frame, from the next frame on, and resumes in the frame it holds.
// An error raised by the predicate is raised in the waiting task.
class WaitUntil final : public FrameWait {
public:
    explicit WaitUntil(std::function<bool()> predicate) : _predicate(std::move(predicate)) {}

    bool await_ready() { return _predicate(); }
    void await_resume() const {
        if (_error)
            std::rethrow_exception(_error);
    }

private:
    bool IsDue() override;

    std::function<bool()> _predicate;
    std::exception_ptr _error;
};

// Waits for the task step of the next frame.
class NextFrame final : public FrameWait {
public:
    NextFrame() = default;

private:
    bool IsDue() override { return true; }
};

}  // namespace platform::engine
