#include "content/BundleDownload.h"

#include <fmt/format.h>

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "content/ArrivingBytes.h"
#include "content/BundleCache.h"
#include "content/ContentAddress.h"
#include "engine/Log.h"
#include "engine/WorkerPool.h"
#include "net/HttpRequest.h"

namespace platform::content {

namespace {

constexpr std::string_view LogPrefix = "[ContentSystem] ";

// What the pool found: the checked bytes, else why they are not the
// catalog's bundle; and why the cache could not keep them.
struct Checked {
    BundleBytes bytes;
    std::optional<std::string> mismatch;
    std::optional<std::string> cacheError;
};

// On a worker, once every byte has arrived.
Checked CheckAndKeep(ArrivingBytes& arrived, const ExpectedBundle& bundle, const std::string& cachePath,
                     BundleFetchJobs& jobs) {
    const std::string hash = arrived.FinishHash();
    Checked checked;
    checked.mismatch = bundle.Mismatch(arrived.View().size(), hash);
    if (checked.mismatch)
        return checked;
    if (auto stored = BundleCache::Store(cachePath, arrived.View()); !stored)
        checked.cacheError = stored.Error();
    checked.bytes = std::make_shared<const std::vector<std::uint8_t>>(arrived.Take());
    jobs.Run(checked.bytes);
    return checked;
}

FetchedBundle Failed(std::string error) {
    return {nullptr, std::move(error)};
}

}  // namespace

engine::Task<FetchedBundle> DownloadBundle(ExpectedBundle bundle, std::string address, std::string cachePath,
                                           std::shared_ptr<BundleFetchJobs> jobs) {
    auto arriving = ArrivingBytes::Create(bundle.size);
    auto request = net::HttpRequest::Get(address, RequestTimeoutSeconds(), bundle.size);
    // Each piece goes into the bundle's buffer as it arrives, where the pool hashes it.
    request->SetBodySink([arriving](std::span<const std::uint8_t> bytes) { return arriving->Append(bytes); });
    co_await *request;
    if (request->result != net::HttpResult::Success)
        co_return Failed(
            fmt::format("cannot download bundle {} from {}: {}", bundle.name, address, request->error));
    request.reset();
    // Named: GCC 12 destroys a temporary that lives across a co_await twice.
    auto check = engine::RunOnWorker(
        [arriving, bundle, cachePath, jobs] { return CheckAndKeep(*arriving, bundle, cachePath, *jobs); });
    Checked checked = co_await check;
    if (checked.mismatch)
        co_return Failed(fmt::format("bundle {} from {} is not the catalog's: {}", bundle.name, address,
                                     *checked.mismatch));
    if (checked.cacheError)
        engine::Log::Warning(fmt::format("{}cannot keep bundle {} in the cache: {}", LogPrefix, bundle.name,
                                         *checked.cacheError));
    co_return FetchedBundle{std::move(checked.bytes), std::nullopt};
}

}  // namespace platform::content
