/*
 * Turns concurrent loads of one bundle into a single fetch. Start finds or creates the shared
 * state and job queue under the bundle's key, and Run drives a new fetch through Complete and
 * Fetch: a worker reads and checks the bytes and runs the queued jobs on them, and the state then
 * succeeds or fails for every handle made from it. The map of fetches has no lock, so it must be
 * touched on the main thread only; workers get copies and shared pointers instead.
 */
#include "content/BundleFetch.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "content/BundleCache.h"
#include "content/BundleDownload.h"
#include "content/ContentAddress.h"
#include "content/ContentFileSystem.h"
#include "content/GuardedOperation.h"
#include "engine/Engine.h"
#include "engine/WorkerPool.h"
#include "net/HttpAddress.h"

namespace platform::content {

namespace {

using FetchState = detail::OperationState<BundleBytes>;
using JobsPointer = std::shared_ptr<BundleFetchJobs>;

struct InFlightFetch {
    std::shared_ptr<FetchState> state;
    JobsPointer jobs;
};

// By bundle name and content hash.
std::map<std::pair<std::string, std::string>, InFlightFetch>& InFlight() {
    static std::map<std::pair<std::string, std::string>, InFlightFetch> fetches;
    return fetches;
}

// On a worker.
FetchedBundle ReadLocal(const ExpectedBundle& bundle, const std::string& address, BundleFetchJobs& jobs) {
    auto read = ContentFileSystem::ReadBytes(LocalPath(address));
    if (!read)
        return {nullptr, fmt::format("cannot read bundle {} at {}: {}", bundle.name, address, read.Error())};
    if (auto mismatch = bundle.Mismatch(read.Value()))
        return {nullptr,
                fmt::format("bundle {} at {} is not the catalog's: {}", bundle.name, address, *mismatch)};
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(read.Value()));
    // Run before the result goes back to the main thread, so that the jobs are done when the
    // handle succeeds. The failures above leave them unrun.
    jobs.Run(bytes);
    return {std::move(bytes), std::nullopt};
}

// On a worker: the cached copy, when intact.
BundleBytes ReadCached(const ExpectedBundle& bundle, const std::string& cachePath, BundleFetchJobs& jobs) {
    auto read = BundleCache::ReadIntact(cachePath, bundle);
    // No jobs run on a miss: they stay queued, and more can still be added, until the download's
    // check runs them.
    if (!read)
        return nullptr;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*read));
    jobs.Run(bytes);
    return bytes;
}

engine::Task<FetchedBundle> Fetch(ExpectedBundle bundle, std::string address, JobsPointer jobs) {
    // The jobs' awaiters are named: GCC 12 destroys a temporary that lives
    // across a co_await twice.
    if (!net::IsHttpAddress(address)) {
        auto read =
            engine::RunOnWorker([bundle, address, jobs] { return ReadLocal(bundle, address, *jobs); });
        co_return co_await read;
    }
    // Computed here because PathOf reads the engine's settings on the main thread; the worker gets
    // only the string.
    std::string cachePath = BundleCache::PathOf(bundle);
    auto readCached =
        engine::RunOnWorker([bundle, cachePath, jobs] { return ReadCached(bundle, cachePath, *jobs); });
    BundleBytes cached = co_await readCached;
    if (cached)
        co_return FetchedBundle{std::move(cached), std::nullopt};
    co_return co_await DownloadBundle(std::move(bundle), std::move(address), std::move(cachePath),
                                      std::move(jobs));
}

engine::Task<> Complete(std::shared_ptr<FetchState> state, ExpectedBundle bundle, std::string address,
                        JobsPointer jobs) {
    FetchedBundle fetched = co_await Fetch(std::move(bundle), std::move(address), std::move(jobs));
    if (fetched.error)
        state->Fail(std::move(*fetched.error));
    else
        state->Succeed(std::move(fetched.bytes));
}

// Ends the fetch whatever happens and then lets a later load fetch again
// (from the cache, by then).
engine::Task<> Run(std::shared_ptr<FetchState> state, ExpectedBundle bundle, std::string address,
                   JobsPointer jobs) {
    // Key and context are copied out first, because the bundle is moved into Complete below.
    auto key = std::pair(bundle.name, bundle.hash);
    std::string context = fmt::format("cannot fetch bundle {}", bundle.name);
    co_await GuardedOperation(state, Complete(state, std::move(bundle), std::move(address), std::move(jobs)),
                              std::move(context));
    auto& fetches = InFlight();
    // The state is compared because the map may have been cleared and the same key taken by a
    // newer fetch, whose entry must stay.
    if (auto found = fetches.find(key); found != fetches.end() && found->second.state == state)
        fetches.erase(found);
}

}  // namespace

OperationHandle<BundleBytes> BundleFetch::Start(const ExpectedBundle& bundle, const std::string& address,
                                                BundleFetchJobs::Job onBytes) {
    auto& fetches = InFlight();
    // The address is not part of the key: a load that joins a fetch of (ui, h1) shares its bytes
    // even if it named another address, which then goes unused.
    auto key = std::pair(bundle.name, bundle.hash);
    auto found = fetches.find(key);
    const bool inFlight = found != fetches.end();
    if (!inFlight)
        found = fetches
                    .emplace(std::move(key), InFlightFetch{std::make_shared<FetchState>(),
                                                           std::make_shared<BundleFetchJobs>()})
                    .first;
    // The fetch's task erases its entry when it ends.
    const InFlightFetch fetch = found->second;
    // Queued before a new fetch starts, so that its first check runs it.
    if (onBytes)
        fetch.jobs->Add(std::move(onBytes));
    // The entry is already in the map, so Run finds it to erase even if the fetch ends at once;
    // the local copy outlives that erase.
    if (!inFlight)
        engine::Engine::StartTask(Run(fetch.state, bundle, address, fetch.jobs));
    return OperationHandle<BundleBytes>(fetch.state);
}

void BundleFetch::ResetForTests() {
    InFlight().clear();
}

}  // namespace platform::content
