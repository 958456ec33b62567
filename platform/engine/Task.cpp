#include "engine/Task.h"

#include "engine/EngineCore.h"

namespace platform::engine::detail {

std::coroutine_handle<> TaskPromiseBase::OnFinalSuspend() noexcept {
    if (_root)
        _root->running = false;
    if (_continuation) {
        // A cancelled chain goes no further; the engine destroys it.
        if (_root && _root->cancelled)
            return std::noop_coroutine();
        return _continuation;
    }
    if (_root)
        _root->finished = true;
    if (_error)
        EngineCore::LogError(_error);
    return std::noop_coroutine();
}

void StartRootTask(std::coroutine_handle<> handle, TaskPromiseBase& promise, Component* owner) {
    EngineCore::Get().StartRoot(handle, promise, owner);
}

}  // namespace platform::engine::detail
