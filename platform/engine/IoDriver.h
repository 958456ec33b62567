#pragma once

#include <chrono>

namespace platform::engine {

// A source of I/O events that the frame loop drives (the HTTP client's multi
// handle is one). The frame loop calls Poll on the main thread between frames
// instead of sleeping, so that completions wake it at once.
class IoDriver {
public:
    virtual ~IoDriver() = default;

    // Main thread. Waits at most maxWait for I/O activity (or a Wake), then
    // performs the pending transfers and delivers completions, which may resume
    // tasks. A maxWait of zero only performs what is ready.
    virtual void Poll(std::chrono::nanoseconds maxWait) = 0;
    // Any thread. Makes a Poll in progress return early.
    virtual void Wake() = 0;
    // Main thread. True while some operation is in flight.
    virtual bool HasPendingWork() const = 0;
};

}  // namespace platform::engine
