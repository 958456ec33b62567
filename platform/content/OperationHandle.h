#pragma once

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::content {

enum class OperationStatus { None, Succeeded, Failed };

// "None", "Succeeded", "Failed".
std::string ToString(OperationStatus status);

namespace detail {

// What a coroutine awaiting an operation leaves with it.
struct OperationWaiter {
    std::coroutine_handle<> handle;
    bool waiting = false;
};

// The shared state of one operation of the content system. Main thread only.
class OperationStateBase {
public:
    virtual ~OperationStateBase() = default;

    OperationStatus status = OperationStatus::None;
    std::optional<std::string> error;
    bool released = false;
    // Release as soon as the waiters have run.
    bool autoRelease = false;

    // The bytes the operation read, for its caller (a catalog load keeps the
    // catalog's); none once released.
    std::shared_ptr<const std::string> loadedBytes;

    void Release() {
        released = true;
        loadedBytes.reset();
        DropResult();
    }
    void Add(OperationWaiter& waiter) { _waiters.push_back(&waiter); }
    void Remove(OperationWaiter& waiter) { std::erase(_waiters, &waiter); }

protected:
    // Records the outcome and resumes the waiters in the order they began to
    // wait; a waiter that a resumed one destroys is not resumed.
    void Finish(OperationStatus outcome, std::optional<std::string> failure) {
        status = outcome;
        error = std::move(failure);
        while (!_waiters.empty()) {
            OperationWaiter* waiter = _waiters.front();
            _waiters.erase(_waiters.begin());
            waiter->waiting = false;
            waiter->handle.resume();
        }
        if (autoRelease)
            Release();
    }

private:
    virtual void DropResult() = 0;

    std::vector<OperationWaiter*> _waiters;
};

template <class T>
class OperationState final : public OperationStateBase {
public:
    T result{};

    void Succeed(T value) {
        result = std::move(value);
        Finish(OperationStatus::Succeeded, std::nullopt);
    }
    void Fail(std::string message) { Finish(OperationStatus::Failed, std::move(message)); }

private:
    void DropResult() override { result = T{}; }
};

}  // namespace detail

// A handle of one operation of the content system (a catalog load, a text asset
// load, ...). Copies share the operation. Main thread only; nothing blocks.
//
// - Status is None while the operation runs, then Succeeded or Failed for good;
//   Error is the failure text (absent on success and while running).
// - `co_await handle` in a Task waits until the operation has ended (at once
//   when it has) and gives back the handle; the operation resumes the waiting
//   task on the main thread, possibly inside the HTTP client's Poll, in the
//   same frame. Destroying the waiting task withdraws the wait.
// - The handle is valid until Release (on any copy), which frees the result;
//   Status and Error stay readable. An operation started with automatic release
//   releases itself once its waiters have resumed.
// - Result is the operation's result while the handle is valid and the status is
//   Succeeded, else an empty value.
// - A default-constructed handle is invalid, with status None; awaiting it
//   continues at once.
template <class T>
class OperationHandle {
public:
    class Awaiter;

    OperationHandle() = default;
    explicit OperationHandle(std::shared_ptr<detail::OperationState<T>> state) : _state(std::move(state)) {}

    bool IsValid() const { return _state && !_state->released; }
    OperationStatus Status() const { return _state ? _state->status : OperationStatus::None; }
    bool IsDone() const { return Status() != OperationStatus::None; }
    const std::optional<std::string>& Error() const { return _state ? _state->error : NoError(); }
    const T& Result() const { return _state ? _state->result : Empty(); }
    // The bytes that the operation read, when it keeps them (a catalog load
    // keeps the catalog exactly as read, so that its caller can store it without
    // reading it again), while the handle is valid; else none.
    std::shared_ptr<const std::string> LoadedBytes() const { return _state ? _state->loadedBytes : nullptr; }
    void Release() const {
        if (_state)
            _state->Release();
    }

    Awaiter operator co_await() const { return Awaiter(*this); }

    class Awaiter {
    public:
        explicit Awaiter(OperationHandle handle) : _handle(std::move(handle)) {}
        ~Awaiter() {
            if (_waiter.waiting)
                _handle._state->Remove(_waiter);
        }
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;

        bool await_ready() const noexcept { return !_handle._state || _handle.IsDone(); }
        void await_suspend(std::coroutine_handle<> handle) {
            _waiter.handle = handle;
            _waiter.waiting = true;
            _handle._state->Add(_waiter);
        }
        OperationHandle await_resume() const { return _handle; }

    private:
        OperationHandle _handle;
        detail::OperationWaiter _waiter;
    };

private:
    static const std::optional<std::string>& NoError() {
        static const std::optional<std::string> none;
        return none;
    }
    static const T& Empty() {
        static const T empty{};
        return empty;
    }

    std::shared_ptr<detail::OperationState<T>> _state;
};

}  // namespace platform::content
