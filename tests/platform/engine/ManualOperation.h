#pragma once

#include <coroutine>

namespace platform::engine {

// A stand-in for another library's operation (an HTTP request, a content
// load): awaitable by the standard protocol only, finished by the test, and
// resuming its waiter directly, as such operations do from IoDriver::Poll.
class ManualOperation {
public:
    class Awaiter {
    public:
        explicit Awaiter(ManualOperation& operation) : _operation(operation) {}
        Awaiter(const Awaiter&) = delete;
        ~Awaiter() {
            if (_operation._waiter == this)
                _operation._waiter = nullptr;
        }
        bool await_ready() const { return _operation._finished; }
        void await_suspend(std::coroutine_handle<> handle) {
            _handle = handle;
            _operation._waiter = this;
        }
        int await_resume() const { return _operation._result; }

    private:
        friend class ManualOperation;
        ManualOperation& _operation;
        std::coroutine_handle<> _handle;
    };

    Awaiter operator co_await() { return Awaiter(*this); }

    void Finish(int result) {
        _finished = true;
        _result = result;
        if (auto* waiter = _waiter) {
            _waiter = nullptr;
            waiter->_handle.resume();
        }
    }
    bool HasWaiter() const { return _waiter != nullptr; }

private:
    bool _finished = false;
    int _result = 0;
    Awaiter* _waiter = nullptr;
};

}  // namespace platform::engine
