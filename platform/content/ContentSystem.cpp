/*
 * Starts content operations and hands back their handles. Loads run as engine tasks wrapped in
 * GuardedOperation, while preparing and cleaning the cache finish before the call returns, so
 * those handles are already done. Handle and task share one operation state; the loaded locators
 * and the transform live in LoadedContent.
 */
#include "content/ContentSystem.h"

#include <fmt/format.h>

#include <utility>

#include "content/BundleCache.h"
#include "content/BundleFetch.h"
#include "content/CatalogLoad.h"
#include "content/ContentFileSystem.h"
#include "content/GuardedOperation.h"
#include "content/LoadedContent.h"
#include "content/TextAssetLoad.h"
#include "engine/Engine.h"

namespace platform::content {

namespace {

template <class T>
std::shared_ptr<detail::OperationState<T>> NewState(bool autoRelease) {
    auto state = std::make_shared<detail::OperationState<T>>();
    state->autoRelease = autoRelease;
    return state;
}

// Pairs each name with its hash, so a cached copy with a loaded bundle's name but another hash is
// not kept.
BundleCache::Kept BundlesOfLoadedLocators() {
    BundleCache::Kept kept;
    for (const auto& locator : LoadedContent::Locators()) {
        for (std::size_t i = 0; i < locator->BundleCount(); ++i) {
            const auto bundle = locator->BundleAt(i);
            kept.emplace(bundle.name, bundle.hash);
        }
    }
    return kept;
}

}  // namespace

OperationHandle<bool> ContentSystem::InitializeAsync() {
    auto state = NewState<bool>(true);
    // The operation ends before any caller can wait on it, so its automatic release runs inside
    // Succeed or Fail. The returned handle is therefore already invalid and its Result is false
    // even on success; Status and Error still tell the outcome.
    OperationHandle<bool> handle(state);
    if (auto prepared = BundleCache::Prepare(); !prepared)
        state->Fail(fmt::format("cannot prepare the bundle cache {}: {}", BundleCache::Folder().string(),
                                prepared.Error()));
    else
        state->Succeed(true);
    return handle;
}

void ContentSystem::SetInternalIdTransform(InternalIdTransform transform) {
    LoadedContent::SetTransform(std::move(transform));
}

OperationHandle<std::shared_ptr<const ResourceLocator>> ContentSystem::LoadContentCatalogAsync(
    std::string address, bool autoReleaseHandle) {
    auto state = NewState<std::shared_ptr<const ResourceLocator>>(autoReleaseHandle);
    OperationHandle handle(state);
    // Goes before the message of an error the task raises, as "cannot load catalog X: message";
    // failures the load reports itself do not pass through it.
    std::string context = fmt::format("cannot load catalog {}", address);
    engine::Engine::StartTask(GuardedOperation(state, RunCatalogLoad(state, address), std::move(context)));
    return handle;
}

OperationHandle<TextAsset> ContentSystem::LoadTextAssetAsync(std::string key) {
    auto state = NewState<TextAsset>(false);
    OperationHandle handle(state);
    std::string context = fmt::format("cannot load \"{}\"", key);
    engine::Engine::StartTask(GuardedOperation(state, RunTextAssetLoad(state, key), std::move(context)));
    return handle;
}

OperationHandle<bool> ContentSystem::CleanBundleCacheAsync() {
    // Without automatic release the result stays readable until the caller releases the handle.
    auto state = NewState<bool>(false);
    OperationHandle handle(state);
    if (auto cleaned = BundleCache::Clean(BundlesOfLoadedLocators()); !cleaned)
        state->Fail(fmt::format("cannot clean the bundle cache {}: {}", BundleCache::Folder().string(),
                                cleaned.Error()));
    else
        state->Succeed(true);
    return handle;
}

std::vector<std::shared_ptr<const ResourceLocator>> ContentSystem::ResourceLocators() {
    // Returns a copy of the list, so a catalog loaded later does not disturb a caller's iteration.
    return LoadedContent::Locators();
}

void ContentSystem::ResetForTests() {
    LoadedContent::Reset();
    BundleFetch::ResetForTests();
    ContentFileSystem::SetFaultInjectorForTests(nullptr);
}

}  // namespace platform::content
