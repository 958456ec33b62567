#include "content/TextAssetLoad.h"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <vector>

#include "content/BundleDownload.h"
#include "content/ContentBundle.h"
#include "content/LoadedContent.h"

namespace platform::content {

namespace {

constexpr const char* TextAssetType = "TextAsset";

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
    std::vector<std::uint8_t> ownBundle;
    for (std::size_t i = 0; i < entry->bundles.size(); ++i) {
        const auto address = LoadedContent::Transform(entry->location.dependencies[i]);
        if (!address.id) {
            operation->Fail(address.error);
            co_return;
        }
        const auto& info = entry->bundles[i];
        // Named, not braced into the call: GCC 12 destroys a braced temporary
        // argument of a coroutine twice.
        ExpectedBundle bundle{std::string(info.name), info.size, std::string(info.hash)};
        FetchedBundle fetched = co_await FetchBundle(std::move(bundle), *address.id);
        if (fetched.error) {
            operation->Fail(*fetched.error);
            co_return;
        }
        if (i == 0)
            ownBundle = std::move(fetched.bytes);
    }
    const std::string bundleName(entry->bundles.front().name);
    auto opened = ContentBundle::Open(std::move(ownBundle));
    if (!opened.bundle) {
        operation->Fail(fmt::format("cannot open bundle {}: {}", bundleName, opened.error));
        co_return;
    }
    auto read = opened.bundle->Read(*name.id);
    if (!read.bytes) {
        operation->Fail(fmt::format("cannot load \"{}\" from bundle {}: {}", key, bundleName, read.error));
        co_return;
    }
    operation->Succeed(TextAsset{*name.id, std::move(*read.bytes)});
}

}  // namespace platform::content
