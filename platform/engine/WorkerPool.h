#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/MainThreadContext.h"

namespace platform::engine {

// A small fixed pool of threads for heavy work (hashing, unzipping, parsing,
// picture decode and encode, flushes to storage), so that no frame waits for it.
// Jobs run in submission order on the first free worker; completions come back
// through the main-thread context.
class WorkerPool {
public:
    // Any thread; never blocks. Queues the job. An error raised by a job
    // submitted this way is written as an error line with its message.
    static void Submit(std::function<void()> job);

    // Main thread: jobs submitted and not yet done, with the completions of
    // RunOnWorker not yet delivered. While this is non-zero the virtual
    // clock's frame gap waits for real work instead of running ahead.
    static std::size_t PendingJobs();

    // Main thread. Waits until every queued and running job has ended. The
    // engine's test reset and the player's exit call it, so that no job runs
    // while the state it uses is torn down.
    static void WaitUntilIdle();

    // The number of worker threads (fixed for the process).
    static std::size_t ThreadCount();

    // Internal to RunOnWorker: counts a completion that is on its way to the
    // main thread, and its delivery.
    static void BeginCompletion();
    static void EndCompletion();
};

namespace detail {

template <class T>
struct WorkerJobState {
    std::coroutine_handle<> waiting;
    // Main thread only: the awaiting task went away; the result is dropped.
    bool abandoned = false;
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
};

template <class T, class F>
class WorkerAwaiter {
public:
    explicit WorkerAwaiter(F job) : _job(std::make_shared<F>(std::move(job))) {}
    WorkerAwaiter(WorkerAwaiter&&) noexcept = default;
    WorkerAwaiter(const WorkerAwaiter&) = delete;
    ~WorkerAwaiter() {
        if (_state)
            _state->abandoned = true;
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        _state = std::make_shared<WorkerJobState<T>>();
        _state->waiting = handle;
        // Shared, so that move-only jobs fit the pool's copyable job type.
        WorkerPool::Submit([state = _state, job = std::move(_job)]() mutable {
            try {
                if constexpr (std::is_void_v<T>)
                    (*job)();
                else
                    state->value.emplace((*job)());
            } catch (...) {
                state->error = std::current_exception();
            }
            WorkerPool::BeginCompletion();
            // The state goes with the completion, so that the worker keeps no share of it: its result and
            // error are released on the main thread that takes them, never on the worker after the task has
            // read them.
            MainThreadContext::Post([state = std::move(state)] {
                WorkerPool::EndCompletion();
                state->done = true;
                if (!state->abandoned)
                    state->waiting.resume();
            });
        });
    }
    T await_resume() {
        auto state = std::move(_state);
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*state->value);
    }

private:
    std::shared_ptr<F> _job;
    std::shared_ptr<WorkerJobState<T>> _state;
};

}  // namespace detail

// `co_await RunOnWorker(job)` inside a Task: runs job on a worker of the pool
// and resumes the task on the main thread, at the start of a later frame, with
// the job's result, or raises the job's error there. The job must own (or share)
// everything it touches: when the awaiting task is destroyed meanwhile (its owner
// went away), the job still runs to its end and its result is dropped.
//
// Name the job (or the awaitable) before the co_await: g++ 12 copies a lambda
// or aggregate temporary of a co_await expression bit for bit into the frame and
// destroys both copies, so `co_await RunOnWorker([p = std::move(p)] {...})` frees
// p twice, while `auto job = [...] {...}; co_await RunOnWorker(std::move(job));` is sound.
template <class F>
auto RunOnWorker(F job) {
    using T = std::invoke_result_t<F&>;
    return detail::WorkerAwaiter<T, F>(std::move(job));
}

}  // namespace platform::engine
