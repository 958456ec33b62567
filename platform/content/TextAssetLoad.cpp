#include "content/TextAssetLoad.h"

#include <fmt/format.h>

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
    // Every bundle is on its way before the first wait.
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
        fetches.push_back(
            BundleFetch::Start({std::string(info.name), info.size, std::string(info.hash)}, *address.id));
    }
    for (const auto& fetch : fetches) {
        co_await fetch;
        if (fetch.Status() != OperationStatus::Succeeded) {
            operation->Fail(fetch.Error().value_or(""));
            co_return;
        }
    }
    // Named: GCC 12 destroys a temporary that lives across a co_await twice.
    auto readOnWorker = engine::RunOnWorker(
        [bytes = fetches.front().Result(), key, bundleName = std::string(entry->bundles.front().name),
         entryName = *name.id] { return ReadAsset(bytes, key, bundleName, entryName); });
    AssetRead read = co_await readOnWorker;
    if (!read.asset) {
        operation->Fail(std::move(read.error));
        co_return;
    }
    operation->Succeed(std::move(*read.asset));
}

}  // namespace platform::content
