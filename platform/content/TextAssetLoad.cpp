#include "content/TextAssetLoad.h"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "content/BundleFetch.h"
#include "content/ContentAddress.h"
#include "content/ContentBundle.h"
#include "content/LoadedContent.h"
#include "engine/WorkerPool.h"
#include "net/HttpAddress.h"

namespace platform::content {

namespace {

constexpr const char* TextAssetType = "TextAsset";

struct AssetRead {
    std::optional<TextAsset> asset;
    // Set when asset is none.
    std::string error;
};

// On a worker: opens the bundle and reads the entry.
AssetRead ReadAsset(const BundleBytes& bytes, const std::string& key, const std::string& bundleName,
                    const std::string& entryName) {
    auto opened = ContentBundle::Open(bytes);
    if (!opened.bundle)
        return {std::nullopt, fmt::format("cannot open bundle {}: {}", bundleName, opened.error)};
    auto read = opened.bundle->Read(entryName);
    if (!read.bytes)
        return {std::nullopt,
                fmt::format("cannot load \"{}\" from bundle {}: {}", key, bundleName, read.error)};
    return {TextAsset{entryName, std::move(*read.bytes)}, {}};
}

// A read done on the worker that checked the bundle's bytes, for the load
// that waits on that bundle's fetch; left empty when the fetch did not run it.
struct EarlyRead {
    std::optional<AssetRead> read;
    std::exception_ptr error;
};

// Runs with the fetch's checked bytes on its worker. Skipped once the load is
// gone.
BundleFetchJobs::Job ReadEarly(const std::shared_ptr<EarlyRead>& early, std::string key,
                               std::string bundleName, std::string entryName) {
    return [weak = std::weak_ptr(early), key = std::move(key), bundleName = std::move(bundleName),
            entryName = std::move(entryName)](const BundleBytes& bytes) {
        auto early = weak.lock();
        if (!early)
            return;
        try {
            early->read = ReadAsset(bytes, key, bundleName, entryName);
        } catch (...) {
            early->error = std::current_exception();
        }
    };
}

}  // namespace

engine::Task<> RunTextAssetLoad(std::shared_ptr<TextAssetOperation> operation, std::string key) {
    // Held across the waits: the entry's views refer to it.
    LoadedContent::LocatorPointer locator;
    std::optional<ResourceLocator::AssetEntry> entry;
    for (const auto& loaded : LoadedContent::Locators()) {
        entry = loaded->FindAsset(key, TextAssetType);
        if (entry) {
            locator = loaded;
            break;
        }
    }
    if (!entry) {
        operation->Fail(fmt::format("no TextAsset has the key \"{}\" in the loaded catalogs", key));
        co_return;
    }
    const auto name = LoadedContent::Transform(entry->location);
    if (!name.id) {
        operation->Fail(name.error);
        co_return;
    }
    // Every bundle is on its way before the first wait; the asset's own bundle
    // is read where its bytes are checked.
    auto early = std::make_shared<EarlyRead>();
    std::vector<OperationHandle<BundleBytes>> fetches;
    for (std::size_t i = 0; i < entry->bundles.size(); ++i) {
        // What a downloaded catalog names is fetched from the server only; the
        // transform may route a bundle elsewhere (to the package's copy).
        const auto& named = entry->location.dependencies[i].internalId;
        if (!net::IsHttpAddress(named)) {
            operation->Fail(fmt::format("bundle {}: the catalog's address {} is not http or https",
                                        entry->bundles[i].name, named));
            co_return;
        }
        const auto address = LoadedContent::Transform(entry->location.dependencies[i]);
        if (!address.id) {
            operation->Fail(address.error);
            co_return;
        }
        const auto& info = entry->bundles[i];
        BundleFetchJobs::Job onBytes;
        if (i == 0)
            onBytes = ReadEarly(early, key, std::string(info.name), *name.id);
        fetches.push_back(BundleFetch::Start({std::string(info.name), info.size, std::string(info.hash)},
                                             *address.id, std::move(onBytes)));
    }
    for (const auto& fetch : fetches) {
        co_await fetch;
        if (fetch.Status() != OperationStatus::Succeeded) {
            operation->Fail(fetch.Error().value_or(""));
            co_return;
        }
    }
    if (early->error)
        std::rethrow_exception(early->error);
    if (!early->read) {
        // The fetch was past its check when this load joined it.
        // Named: GCC 12 destroys a temporary that lives across a co_await twice.
        auto readOnWorker = engine::RunOnWorker(
            [bytes = fetches.front().Result(), key, bundleName = std::string(entry->bundles.front().name),
             entryName = *name.id] { return ReadAsset(bytes, key, bundleName, entryName); });
        early->read = co_await readOnWorker;
    }
    AssetRead& read = *early->read;
    if (!read.asset) {
        operation->Fail(std::move(read.error));
        co_return;
    }
    operation->Succeed(std::move(*read.asset));
}

}  // namespace platform::content
