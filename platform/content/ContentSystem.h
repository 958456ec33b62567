#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/InternalId.h"
#include "content/OperationHandle.h"
#include "content/ResourceLocation.h"
#include "content/ResourceLocator.h"
#include "content/TextAsset.h"

namespace platform::content {

// The process-wide content system: loaded catalogs (resource locators), the one
// internal-id transform, text assets by key out of bundles, and the bundle
// cache in the persistent data folder. Main thread only. Operations return a
// handle at once and run as tasks of the engine, which the frame loop (and the
// HTTP client's Poll) drives; nothing blocks but short reads and writes of local
// files, and nothing busy-waits. Failures end the operation with status Failed
// and an error text; nothing throws but for allocation failure.
//
// Addresses, after the transform: "http://" and "https://" go through the HTTP
// client (platform::net) with a whole-request limit of RequestTimeoutSeconds
// (shortened by EngineSettings::testNetworkTimeoutSeconds); "file://" followed by
// a path ("file:///abs/path", also "file:////abs/path") and plain file paths are
// read from the file system, the path taken literally (no %-decoding).
class ContentSystem {
public:
    // Maps a location (never null when the content system calls it) to the
    // internal id to load it from; none fails the load.
    using InternalIdTransform = std::function<std::optional<InternalId>(const ResourceLocation*)>;

    static constexpr double RequestTimeoutSeconds = 60;
    // The largest catalog download (the build setting CONTENT_MAX_CATALOG_BYTES,
    // 256 MiB by default): the transfer stops as soon as the answer passes it
    // and the load fails with the reason.
    static const std::uint64_t MaxCatalogBytes;
    // The bundle cache: persistent data folder / BundleCacheFolder / bundle name /
    // content hash.
    static constexpr const char* BundleCacheFolder = "BundleCache";

    // Prepares the bundle cache folder. Releases itself once its waiters have
    // resumed; Failed when the folder cannot be made. The other operations do
    // not require it.
    static OperationHandle<bool> InitializeAsync();

    // Installs the transform applied to every location before it is loaded:
    // catalogs (a location with the catalog's address as internal id and primary
    // key, type "Catalog"), assets (their internal id is their entry name in the
    // bundle) and bundles. Replaces the one installed before; an empty function
    // removes it (ids are then used as they are).
    static void SetInternalIdTransform(InternalIdTransform transform);

    // Loads a catalog from an address. On success the locator joins the loaded
    // locators (replacing a loaded one with the same id) and is the handle's
    // result; the handle also keeps the catalog's bytes exactly as read
    // (LoadedBytes) until it is released. The locator stays loaded when the
    // handle is released. With autoReleaseHandle the handle releases itself once
    // its waiters have resumed. Reading a local file and parsing run on a
    // worker of the engine's pool, so the load ends at a later frame.
    static OperationHandle<std::shared_ptr<const ResourceLocator>> LoadContentCatalogAsync(
        std::string address, bool autoReleaseHandle);

    // Loads the first asset of type "TextAsset" that the key names in the loaded
    // locators (in load order): each bundle of its location's dependencies, its
    // own first, is fetched from the address the transform gives (downloaded
    // bundles come from and go to the bundle cache, keyed by name and content
    // hash), checked against the catalog's size and content hash, and the asset
    // is read from its own bundle (a zip archive).
    static OperationHandle<TextAsset> LoadTextAssetAsync(std::string key);

    // Deletes every cached bundle that no loaded locator names (by name and
    // content hash), so with no catalog loaded the whole cache.
    static OperationHandle<bool> CleanBundleCacheAsync();

    // The loaded locators, in load order.
    static std::vector<std::shared_ptr<const ResourceLocator>> ResourceLocators();

    // Test-only: forgets the loaded locators and the transform. Operations still
    // running are ended by Engine::ResetForTests.
    static void ResetForTests();
};

}  // namespace platform::content
