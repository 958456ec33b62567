#include "engine/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/EngineCore.h"

namespace platform::engine {

namespace {

class Pool {
public:
    explicit Pool(std::size_t threads) {
        for (std::size_t i = 0; i < threads; ++i)
            _threads.emplace_back([this] { Work(); });
    }
    // At process exit: the running jobs end, the queued ones are dropped.
    ~Pool() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            _queue.clear();
        }
        _jobReady.notify_all();
        for (auto& thread : _threads)
            thread.join();
    }

    void Submit(std::function<void()> job) {
        {
            std::lock_guard lock(_mutex);
            _queue.push_back(std::move(job));
            ++_unfinished;
        }
        _jobReady.notify_one();
    }

    std::size_t Unfinished() {
        std::lock_guard lock(_mutex);
        return _unfinished;
    }

    void WaitUntilIdle() {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [this] { return _unfinished == 0; });
    }

    std::size_t ThreadCount() const { return _threads.size(); }

private:
    void Work() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _jobReady.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_stopping)
                return;
            auto job = std::move(_queue.front());
            _queue.pop_front();
            lock.unlock();
            try {
                job();
            } catch (...) {
                EngineCore::LogError(std::current_exception());
            }
            job = nullptr;  // what the job holds goes before it counts as done
            lock.lock();
            if (--_unfinished == 0)
                _idle.notify_all();
        }
    }

    std::mutex _mutex;  // guards the fields below it
    std::condition_variable _jobReady;
    std::condition_variable _idle;
    std::deque<std::function<void()>> _queue;
    std::size_t _unfinished = 0;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

// A few threads: the work is short bursts beside the frame loop, not a compute farm.
std::size_t DefaultThreadCount() {
    std::size_t cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores / 2, 2, 4);
}

Pool& ThePool() {
    static Pool pool(DefaultThreadCount());
    return pool;
}

}  // namespace

void WorkerPool::Submit(std::function<void()> job) {
    ThePool().Submit(std::move(job));
}

std::size_t WorkerPool::PendingJobs() {
    return ThePool().Unfinished() + EngineCore::Get().CompletionsInFlight();
}

void WorkerPool::WaitUntilIdle() {
    ThePool().WaitUntilIdle();
}

std::size_t WorkerPool::ThreadCount() {
    return ThePool().ThreadCount();
}

void WorkerPool::BeginCompletion() {
    EngineCore::Get().BeginCompletion();
}

void WorkerPool::EndCompletion() {
    EngineCore::Get().EndCompletion();
}

}  // namespace platform::engine
