#include "content/BundleDownload.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "content/BundleCache.h"
#include "content/ContentAddress.h"
#include "content/ContentFileSystem.h"
#include "engine/Log.h"
#include "net/HttpRequest.h"

namespace platform::content {

namespace {

constexpr std::string_view LogPrefix = "[ContentSystem] ";

FetchedBundle Failed(std::string error) {
    return {{}, std::move(error)};
}

FetchedBundle ReadLocal(const ExpectedBundle& bundle, const std::string& address) {
    auto read = ContentFileSystem::ReadBytes(LocalPath(address));
    if (!read)
        return Failed(fmt::format("cannot read bundle {} at {}: {}", bundle.name, address, read.Error()));
    if (auto mismatch = bundle.Mismatch(read.Value()))
        return Failed(
            fmt::format("bundle {} at {} is not the catalog's: {}", bundle.name, address, *mismatch));
    return {std::move(read.Value()), std::nullopt};
}

void KeepInCache(const ExpectedBundle& bundle, const std::vector<std::uint8_t>& bytes) {
    if (auto stored = BundleCache::Store(bundle, bytes); !stored)
        engine::Log::Warning(
            fmt::format("{}cannot keep bundle {} in the cache: {}", LogPrefix, bundle.name, stored.Error()));
}

}  // namespace

engine::Task<FetchedBundle> FetchBundle(ExpectedBundle bundle, std::string address) {
    if (!IsRemoteAddress(address))
        co_return ReadLocal(bundle, address);
    if (auto cached = BundleCache::ReadIntact(bundle))
        co_return FetchedBundle{std::move(*cached), std::nullopt};
    auto request = net::HttpRequest::Get(address, RequestTimeoutSeconds());
    co_await *request;
    if (request->result != net::HttpResult::Success)
        co_return Failed(
            fmt::format("cannot download bundle {} from {}: {}", bundle.name, address, request->error));
    const auto body = request->Bytes();
    FetchedBundle fetched{std::vector<std::uint8_t>(body.begin(), body.end()), std::nullopt};
    request.reset();
    if (auto mismatch = bundle.Mismatch(fetched.bytes))
        co_return Failed(
            fmt::format("bundle {} from {} is not the catalog's: {}", bundle.name, address, *mismatch));
    KeepInCache(bundle, fetched.bytes);
    co_return fetched;
}

}  // namespace platform::content
