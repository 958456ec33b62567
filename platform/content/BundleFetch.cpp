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

// By bundle name and content hash.
std::map<std::pair<std::string, std::string>, std::shared_ptr<FetchState>>& InFlight() {
    static std::map<std::pair<std::string, std::string>, std::shared_ptr<FetchState>> fetches;
    return fetches;
}

// On a worker.
FetchedBundle ReadLocal(const ExpectedBundle& bundle, const std::string& address) {
    auto read = ContentFileSystem::ReadBytes(LocalPath(address));
    if (!read)
        return {nullptr, fmt::format("cannot read bundle {} at {}: {}", bundle.name, address, read.Error())};
    if (auto mismatch = bundle.Mismatch(read.Value()))
        return {nullptr,
                fmt::format("bundle {} at {} is not the catalog's: {}", bundle.name, address, *mismatch)};
    return {std::make_shared<const std::vector<std::uint8_t>>(std::move(read.Value())), std::nullopt};
}

engine::Task<FetchedBundle> Fetch(ExpectedBundle bundle, std::string address) {
    // The jobs' awaiters are named: GCC 12 destroys a temporary that lives
    // across a co_await twice.
    if (!net::IsHttpAddress(address)) {
        auto read = engine::RunOnWorker([bundle, address] { return ReadLocal(bundle, address); });
        co_return co_await read;
    }
    std::string cachePath = BundleCache::PathOf(bundle);
    auto readCached = engine::RunOnWorker([bundle, cachePath]() -> BundleBytes {
        auto bytes = BundleCache::ReadIntact(cachePath, bundle);
        return bytes ? std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)) : nullptr;
    });
    BundleBytes cached = co_await readCached;
    if (cached)
        co_return FetchedBundle{std::move(cached), std::nullopt};
    co_return co_await DownloadBundle(std::move(bundle), std::move(address), std::move(cachePath));
}

engine::Task<> Complete(std::shared_ptr<FetchState> state, ExpectedBundle bundle, std::string address) {
    FetchedBundle fetched = co_await Fetch(std::move(bundle), std::move(address));
    if (fetched.error)
        state->Fail(std::move(*fetched.error));
    else
        state->Succeed(std::move(fetched.bytes));
}

// Ends the fetch whatever happens and then lets a later load fetch again
// (from the cache, by then).
engine::Task<> Run(std::shared_ptr<FetchState> state, ExpectedBundle bundle, std::string address) {
    auto key = std::pair(bundle.name, bundle.hash);
    std::string context = fmt::format("cannot fetch bundle {}", bundle.name);
    co_await GuardedOperation(state, Complete(state, std::move(bundle), std::move(address)),
                              std::move(context));
    auto& fetches = InFlight();
    if (auto found = fetches.find(key); found != fetches.end() && found->second == state)
        fetches.erase(found);
}

}  // namespace

OperationHandle<BundleBytes> BundleFetch::Start(const ExpectedBundle& bundle, const std::string& address) {
    auto& fetches = InFlight();
    auto key = std::pair(bundle.name, bundle.hash);
    if (auto found = fetches.find(key); found != fetches.end())
        return OperationHandle<BundleBytes>(found->second);
    auto state = std::make_shared<FetchState>();
    fetches.emplace(std::move(key), state);
    engine::Engine::StartTask(Run(state, bundle, address));
    return OperationHandle<BundleBytes>(state);
}

void BundleFetch::ResetForTests() {
    InFlight().clear();
}

}  // namespace platform::content
