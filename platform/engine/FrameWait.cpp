#include "engine/FrameWait.h"

#include "engine/EngineCore.h"

namespace platform::engine {

namespace {

// Frame times are sums of frame steps: a wait that ends on a frame boundary
// must not slip a frame through rounding.
constexpr double Tolerance = 1e-9;

}  // namespace

void FrameWait::await_suspend(std::coroutine_handle<> handle) {
    _handle = handle;
    OnSuspend();
    EngineCore::Get().Register(*this);
}

FrameWait::~FrameWait() {
    EngineCore::Get().Unregister(*this);
}

void WaitForSeconds::OnSuspend() {
    _until = EngineCore::Get().Time().time + _seconds;
}
bool WaitForSeconds::IsDue() {
    return EngineCore::Get().Time().time + Tolerance >= _until;
}

void WaitForSecondsRealtime::OnSuspend() {
    _until = EngineCore::Get().Time().unscaledTime + _seconds;
}
bool WaitForSecondsRealtime::IsDue() {
    return EngineCore::Get().Time().unscaledTime + Tolerance >= _until;
}

bool WaitUntil::IsDue() {
    try {
        return _predicate();
    } catch (...) {
        _error = std::current_exception();
        return true;
    }
}

}  // namespace platform::engine
