#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "content/BundleBytes.h"

namespace platform::content {

// The jobs that wait for one fetch's bytes on the worker that checks them, so
// that what the loads do with a bundle starts there, without a trip through
// the main thread. Shared by the main thread, which adds jobs while the fetch
// runs, and that worker, which runs them once; thread-safe.
class BundleFetchJobs {
public:
    // Runs on a worker with the checked bytes; owns what it touches and raises
    // nothing.
    using Job = std::function<void(const BundleBytes&)>;

    // Main thread. Queues the job, unless the jobs have been run already (then
    // it never runs and the caller does its work itself once the fetch ends).
    void Add(Job job);

    // On the worker that checked the bytes, before the fetch's completion is
    // posted: runs the queued jobs in the order they were added, and no job
    // added after.
    void Run(const BundleBytes& bytes);

private:
    std::mutex _mutex;
    bool _ran = false;
    std::vector<Job> _jobs;
};

}  // namespace platform::content
