#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace platform::net {

// The smallest owning coroutine: runs at once up to its first suspension, is
// resumed by whatever it awaits, and is destroyed with its owner.
class TestTask {
public:
    struct promise_type {
        TestTask get_return_object() {
            return TestTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    explicit TestTask(std::coroutine_handle<promise_type> handle) : _handle(handle) {}
    TestTask(TestTask&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    TestTask& operator=(TestTask&&) = delete;
    ~TestTask() { Destroy(); }

    bool Done() const { return _handle && _handle.done(); }
    // Destroys the frame wherever it is suspended, as an owner going away does.
    void Destroy() {
        if (_handle)
            std::exchange(_handle, {}).destroy();
    }

private:
    std::coroutine_handle<promise_type> _handle;
};

}  // namespace platform::net
