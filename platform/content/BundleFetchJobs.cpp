/*
 * Queues jobs until the first Run, which takes them all; later ones are dropped.
 */
#include "content/BundleFetchJobs.h"

#include <utility>

namespace platform::content {

void BundleFetchJobs::Add(Job job) {
    std::lock_guard lock(_mutex);
    if (!_ran)
        _jobs.push_back(std::move(job));
}

void BundleFetchJobs::Run(const BundleBytes& bytes) {
    std::vector<Job> jobs;
    {
        std::lock_guard lock(_mutex);
        _ran = true;
        // Swapped out so that the jobs run without the lock and Add never waits for them.
        jobs.swap(_jobs);
    }
    for (const auto& job : jobs)
        job(bytes);
}

}  // namespace platform::content
