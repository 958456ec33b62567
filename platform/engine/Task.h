#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform::engine {

class Component;

// A frame-stepped task: a C++20 coroutine returning Task<T> (or Task<>, for no
// result). Main thread only.
//
// - A task is lazy: it runs when it is awaited (`co_await SomeTask()`, which
//   gives its result or raises its error in the awaiting task) or when it is
//   started without waiting, by Component::StartCoroutine (owned by the
//   component) or Engine::StartTask (owned by the engine). Either way its
//   first step runs at once, before the starting call or await returns.
// - Inside a task any standard awaitable can be awaited (await_ready /
//   await_suspend / await_resume): the engine's waits (FrameWait.h), other
//   tasks, and the awaitables of other libraries, which resume the coroutine
//   on the main thread when their operation ends, possibly inside
//   IoDriver::Poll; an awaitable that is already finished continues at once.
//   Such an awaitable must unregister in its destructor: destroying the owner
//   destroys the coroutine frames of its tasks, and the awaitables in them
//   (a task that is running at that moment ends at its next co_await).
// - An error raised in a task reaches the task that awaits it. An error in a
//   task that nobody awaits (a started one) is written as an error line with
//   its message (Log::Error).
// - A Task object owns its coroutine frame; destroying a Task that was not
//   started destroys the frame. Awaiting an empty (moved-from) Task is an error
//   of the caller.
template <class T = void>
class Task;

namespace detail {

// The engine's record of a task started without waiting, shared by every frame
// of its chain of awaited tasks.
struct TaskRoot {
    std::coroutine_handle<> handle;
    Component* owner = nullptr;
    // True while a frame of the chain executes: it cannot be destroyed then.
    bool running = false;
    // The owner was destroyed while the chain ran: stop at the next co_await.
    bool cancelled = false;
    bool finished = false;
};

// The awaiter of `co_await x`, found the way the language finds it.
template <class A>
decltype(auto) GetAwaiter(A&& awaitable) {
    if constexpr (requires { std::forward<A>(awaitable).operator co_await(); })
        return std::forward<A>(awaitable).operator co_await();
    else if constexpr (requires { operator co_await(std::forward<A>(awaitable)); })
        return operator co_await(std::forward<A>(awaitable));
    else
        return std::forward<A>(awaitable);
}

class TaskPromiseBase;

// Wraps any awaiter, unchanged in behaviour, to track whether the chain runs
// and to stop a cancelled chain instead of letting it wait again.
template <class Awaiter>
struct TrackedAwaiter {
    Awaiter awaiter;
    TaskPromiseBase& promise;

    bool await_ready();
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> handle);
    decltype(auto) await_resume();
};

class TaskPromiseBase {
public:
    struct InitialAwaiter {
        TaskPromiseBase& promise;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept { promise.MarkRunning(); }
    };
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> handle) const noexcept {
            return handle.promise().OnFinalSuspend();
        }
        void await_resume() const noexcept {}
    };

    InitialAwaiter initial_suspend() noexcept { return {*this}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { _error = std::current_exception(); }

    template <class A>
    auto await_transform(A&& awaitable) {
        using Awaiter = decltype(GetAwaiter(std::forward<A>(awaitable)));
        return TrackedAwaiter<Awaiter>{GetAwaiter(std::forward<A>(awaitable)), *this};
    }

    void MarkRunning() noexcept {
        if (_root)
            _root->running = true;
    }
    // Where the chain goes on after this frame's last step.
    std::coroutine_handle<> OnFinalSuspend() noexcept;

    std::coroutine_handle<> _continuation;
    std::exception_ptr _error;
    TaskRoot* _root = nullptr;
};

template <class Awaiter>
bool TrackedAwaiter<Awaiter>::await_ready() {
    // A cancelled chain suspends at every await, even of a ready awaitable.
    if (promise._root && promise._root->cancelled)
        return false;
    return awaiter.await_ready();
}

template <class Awaiter>
template <class P>
std::coroutine_handle<> TrackedAwaiter<Awaiter>::await_suspend(std::coroutine_handle<P> handle) {
    if (TaskRoot* root = promise._root) {
        root->running = false;
        // Never wait again: the engine destroys the frames of the chain.
        if (root->cancelled)
            return std::noop_coroutine();
    }
    try {
        using Result = decltype(awaiter.await_suspend(handle));
        if constexpr (std::is_void_v<Result>) {
            awaiter.await_suspend(handle);
            return std::noop_coroutine();
        } else if constexpr (std::is_same_v<Result, bool>) {
            if (awaiter.await_suspend(handle))
                return std::noop_coroutine();
            return handle;
        } else {
            return awaiter.await_suspend(handle);
        }
    } catch (...) {
        promise.MarkRunning();
        throw;
    }
}

template <class Awaiter>
decltype(auto) TrackedAwaiter<Awaiter>::await_resume() {
    promise.MarkRunning();
    return awaiter.await_resume();
}

template <class T>
class TaskPromise final : public TaskPromiseBase {
public:
    Task<T> get_return_object() noexcept;
    template <class U>
    void return_value(U&& value) {
        _value.emplace(std::forward<U>(value));
    }
    T TakeResult() {
        if (_error)
            std::rethrow_exception(_error);
        return std::move(*_value);
    }

private:
    std::optional<T> _value;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void TakeResult() {
        if (_error)
            std::rethrow_exception(_error);
    }
};

template <class T>
struct TaskAwaiter {
    std::coroutine_handle<TaskPromise<T>> handle;

    bool await_ready() const noexcept { return handle.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> awaiting) noexcept {
        auto& promise = handle.promise();
        promise._continuation = awaiting;
        if constexpr (std::is_base_of_v<TaskPromiseBase, P>)
            promise._root = awaiting.promise()._root;
        return handle;
    }
    T await_resume() { return handle.promise().TakeResult(); }
};

struct TaskAccess;

// Starts a task without waiting (the engine's side of StartCoroutine and
// StartTask); owner is null for tasks of the engine.
void StartRootTask(std::coroutine_handle<> handle, TaskPromiseBase& promise, Component* owner);

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;

    Task() = default;
    Task(Task&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (_handle)
                _handle.destroy();
            _handle = std::exchange(other._handle, nullptr);
        }
        return *this;
    }
    ~Task() {
        if (_handle)
            _handle.destroy();
    }

    detail::TaskAwaiter<T> operator co_await() const noexcept { return {_handle}; }

private:
    friend promise_type;
    friend struct detail::TaskAccess;

    explicit Task(std::coroutine_handle<promise_type> handle) : _handle(handle) {}

    std::coroutine_handle<promise_type> _handle;
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

struct TaskAccess {
    template <class T>
    static void Start(Task<T>&& task, Component* owner) {
        auto handle = std::exchange(task._handle, nullptr);
        if (handle)
            StartRootTask(handle, handle.promise(), owner);
    }
};

}  // namespace detail

}  // namespace platform::engine
