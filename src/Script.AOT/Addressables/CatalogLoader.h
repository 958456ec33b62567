#pragma once

#include <functional>
#include <memory>
#include <string>

#include "content/ResourceLocator.h"
#include "engine/Task.h"

namespace AOT::Addressables {

// Loads one content catalog into the content system, from a local copy in the
// persistent data folder when the content server's hash of it equals the copy's,
// else from the content server, and then refreshes the copy. Holds nothing
// between calls: its state is its files. Main thread; the load is a
// frame-stepped task that waits on requests, content loads and the save, never
// blocking but on short reads of the hash file; the save's writes, flushes and
// moves run on a worker of the engine's pool. Never raises; failures are log lines and
// the onFailed callback.
//
// The cache: persistent data folder / LocalCatalogFolder / catalog name, holding
// name + ".json" and name + ".hash" (and name + ".json.tmp", name + ".hash.tmp"
// during a save). Whenever both files exist they come from the same completed
// save, also after a crash or power loss: a save writes and flushes both
// temporaries, deletes the old catalog and then the old hash, moves the catalog
// in and the hash last, flushing the folder after the deletions and after the
// moves. A catalog name that is not one plain path segment (empty, ".", "..",
// or holding "/", "\" or NUL) never reaches the file system: such a load skips
// the cache with one warning line and loads from the server.
class CatalogLoader {
public:
    CatalogLoader() = delete;

    static constexpr const char* LocalCatalogFolder = "AddressablesCatalog";
    static constexpr bool IsBrowserWebGL = false;
    static constexpr bool SupportsLocalCatalogCache = true;

    using SuccessCallback = std::function<void(std::shared_ptr<const platform::content::ResourceLocator>)>;
    using FailureCallback = std::function<void(const std::string&)>;

    // Loads the catalog remoteCatalogPath + ".json" (its hash beside it as
    // remoteCatalogPath + ".hash"; 10-second limit, no retry). After a load from
    // the server with a known hash, saves the very bytes that the content
    // system loaded before reporting; when the server's hash is a SHA-256 (64
    // hex digits, as the packer publishes it) that the bytes do not match, they
    // stay loaded but are not saved (one warning line). Calls exactly one of
    // onSuccess (with the locator) and onFailed (with the server load's failure
    // text, or "未知错误"), when given, as the task's last step before the
    // catalog handle is released (only with autoReleaseHandle). Every log line is
    // logPrefix + text + " " + local time as yyyyMMdd_HH_mm_ss. Destroying the
    // task disposes the request it waits for and calls neither callback.
    static platform::engine::Task<> LoadCatalogAsync(std::string remoteCatalogPath, std::string catalogName,
                                                     SuccessCallback onSuccess, FailureCallback onFailed,
                                                     bool autoReleaseHandle, std::string logPrefix);

    // Delete one catalog's cache folder, or the whole cache, at once; an info line
    // when something was deleted, an error line (never an exception) when
    // deleting failed. Catalogs already loaded stay loaded.
    static void ClearLocalCatalog(const std::string& catalogName);
    static void ClearAllLocalCatalogs();

private:
    // Stores the bytes that the server load read (the handle keeps them) with
    // the hash; the file work runs on a worker of the engine's pool while the
    // task waits.
    static platform::engine::Task<> SaveCatalogToLocal(std::shared_ptr<const std::string> bytes,
                                                       std::string remoteHash, std::string localCatalogDir,
                                                       std::string catalogName, std::string logPrefix);
    struct SaveOutcome {
        enum Kind { Saved, HashMismatch, Failed } kind;
        // Saved: the catalog path; HashMismatch: the bytes' SHA-256; Failed: why.
        std::string detail;
    };
    // Any thread: the checks and file operations of one save, in their order.
    static SaveOutcome WriteCatalogPair(const std::string& bytes, const std::string& remoteHash,
                                        const std::string& localCatalogDir, const std::string& catalogName);
    static std::string GetLocalCatalogUrl(const std::string& localCatalogPath);
    static std::string GetPersistentPath();
    static std::string CombinePath(std::initializer_list<std::string> paths);
    static void Log(const std::string& message);
    static void LogWarning(const std::string& message);
    static void LogError(const std::string& message);
};

}  // namespace AOT::Addressables
