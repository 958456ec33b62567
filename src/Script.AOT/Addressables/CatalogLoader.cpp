/*
 * Loads a content catalog from a local copy when the stored hash equals the server's, and from the
 * server otherwise. LoadCatalogAsync fetches the remote hash, compares it with the local one,
 * picks the source and reports through one of two callbacks. After a remote load with a known hash
 * it awaits SaveCatalogToLocal, which runs WriteCatalogPair on a worker to replace the cached
 * catalog and hash. The two files form a pair in which the hash vouches for the catalog, so the
 * order of writes, deletions and moves matters. Trouble with the cache is logged and leads back to
 * the remote load.
 */
#include "Script.AOT/Addressables/CatalogLoader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "Script.AOT/Addressables/CatalogFileSystem.h"
#include "content/ContentHash.h"
#include "content/ContentSystem.h"
#include "content/PlainFileName.h"
#include "engine/EngineSettings.h"
#include "engine/Log.h"
#include "engine/WallClock.h"
#include "engine/WhiteSpace.h"
#include "engine/WorkerPool.h"
#include "net/HttpRequest.h"
#include "net/NetworkTimeout.h"

namespace AOT::Addressables {

namespace {

using platform::content::ContentSystem;
using platform::content::OperationStatus;
using platform::engine::WallClock;
using platform::net::HttpRequest;
using platform::net::HttpResult;
using platform::net::NetworkTimeout;
using Files = CatalogFileSystem;

constexpr double HashTimeoutSeconds = 10;
// A hash is a short text; anything larger is no hash file.
constexpr std::uint64_t HashMaxBytes = 1 << 20;
// Given to the failure callback when the handle carries no error text.
constexpr const char* UnknownError = "未知错误";

// An absent text and an empty one count alike: neither is a usable hash.
bool IsNonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// The span only points into the text, so the text must outlive it.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The form of the hash that the packer publishes: a SHA-256 in 64 hex digits.
bool IsSha256(std::string_view hash) {
    return hash.size() == 64 && std::all_of(hash.begin(), hash.end(), [](char c) {
               // The cast matters: isxdigit has undefined behaviour for a negative char value
               // other than EOF.
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// The texts are taken by value so that they live in the coroutine's frame across its suspensions.
// Nothing here depends on the cache for success: a missing hash, an unreadable local file or a
// failed local load each end in the remote load, and only the failure of that one reaches
// onFailed.
platform::engine::Task<> CatalogLoader::LoadCatalogAsync(std::string remoteCatalogPath,
                                                         std::string catalogName, SuccessCallback onSuccess,
                                                         FailureCallback onFailed, bool autoReleaseHandle,
                                                         std::string logPrefix) {
    // A path ending in "main" gives "main.hash" and "main.json" side by side on the server.
    const std::string hashUrl = remoteCatalogPath + ".hash";
    const std::string remoteCatalogUrl = remoteCatalogPath + ".json";
    // The name becomes both a folder and a file name, so it must be a single path segment.
    // Otherwise the hash is not requested either, remoteHash stays unset, and the catalog is
    // loaded remotely without being saved.
    const bool cacheUsable = platform::content::IsPlainFileName(catalogName);
    std::string localCatalogDir;
    std::string localHashPath;
    std::string localCatalogPath;
    Log(logPrefix + " 开始加载 Catalog: " + catalogName);
    Log(logPrefix + " 远程路径: " + remoteCatalogUrl);
    if (cacheUsable) {
        // Each catalog has a folder of its own, so ClearLocalCatalog can drop the pair by deleting
        // one folder.
        localCatalogDir = CombinePath({GetPersistentPath(), LocalCatalogFolder, catalogName});
        localHashPath = CombinePath({localCatalogDir, catalogName + ".hash"});
        localCatalogPath = CombinePath({localCatalogDir, catalogName + ".json"});
        Log(logPrefix + " 本地路径: " + localCatalogPath);
    } else {
        LogWarning(logPrefix + " catalog 名称不是单一路径段，不使用本地缓存: " + catalogName);
    }

    std::optional<std::string> remoteHash;
    platform::content::OperationHandle<std::shared_ptr<const platform::content::ResourceLocator>>
        catalogHandle;
    bool loadSuccess = false;

    // Without a local hash there is no local copy to load: the server's catalog is wanted whatever its hash
    // says, so it is asked for together with the hash.
    const bool localHashExists = cacheUsable && Files::FileExists(localHashPath);
    decltype(catalogHandle) earlyCatalogHandle;
    if (cacheUsable && !localHashExists)
        earlyCatalogHandle = ContentSystem::LoadContentCatalogAsync(remoteCatalogUrl, false);

    if (cacheUsable) {
        {
            auto hashRequest = HttpRequest::Get(hashUrl, NetworkTimeout(HashTimeoutSeconds), HashMaxBytes);
            co_await *hashRequest;  // W1
            if (hashRequest->result == HttpResult::Success) {
                // Trimming keeps a trailing line break from spoiling the comparison: "ab12\n"
                // becomes "ab12".
                remoteHash = platform::engine::TrimWhiteSpace(hashRequest->Text());
                Log(logPrefix + " 远程 hash: " + *remoteHash);
            } else {
                LogWarning(logPrefix + " 无法获取远程 hash，将直接尝试远程加载: " + hashRequest->error);
            }
            // Comes last because the text and the error are read from the request above.
            hashRequest->Dispose();
        }

        std::optional<std::string> localHash;
        if (localHashExists) {
            // A read failure leaves localHash unset, which sends the flow to the remote load
            // instead of ending it.
            try {
                if (auto text = Files::ReadText(localHashPath)) {
                    localHash = platform::engine::TrimWhiteSpace(*text);
                    Log(logPrefix + " 本地 hash: " + *localHash);
                }
            } catch (const std::exception& error) {
                LogWarning(logPrefix + " 读取本地 hash 失败: " + error.what());
            }
        } else {
            Log(logPrefix + " 本地 hash 文件不存在");
        }

        const bool catalogExists = Files::FileExists(localCatalogPath);
        // Both hashes must be non-empty, so two empty hash files do not count as a match. Remote
        // "ab" and local "ab" with the catalog file present load locally; remote "cd" with local
        // "ab" goes to the server. The comparison is exact, including letter case.
        if (IsNonEmpty(remoteHash) && IsNonEmpty(localHash) && *remoteHash == *localHash && catalogExists) {
            Log(logPrefix + " hash 一致，尝试加载本地 catalog");
            catalogHandle =
                ContentSystem::LoadContentCatalogAsync(GetLocalCatalogUrl(localCatalogPath), false);
            co_await catalogHandle;  // W2
            if (catalogHandle.Status() == OperationStatus::Succeeded) {
                Log(logPrefix + " 本地 catalog 加载成功");
                loadSuccess = true;
            } else {
                LogWarning(logPrefix +
                           " 本地 catalog 加载失败，将回退到远程加载: " + catalogHandle.Error().value_or(""));
                // The remote load below assigns a new handle to catalogHandle, so the release at
                // the end would no longer reach this failed one.
                if (autoReleaseHandle)
                    catalogHandle.Release();
            }
        } else if (!IsNonEmpty(remoteHash)) {
            Log(logPrefix + " 无远程 hash，跳过本地加载");
        } else if (!IsNonEmpty(localHash)) {
            Log(logPrefix + " 无本地 hash，跳过本地加载");
        } else if (!catalogExists) {
            Log(logPrefix + " 本地 catalog 文件不存在，跳过本地加载");
        } else {
            // The earlier branches have ruled out an empty hash and a missing file, so only a
            // mismatch remains and both optionals can be dereferenced.
            Log(logPrefix + " hash 不一致（远程: " + *remoteHash + ", 本地: " + *localHash +
                "），跳过本地加载");
        }
    }

    if (!loadSuccess) {
        Log(logPrefix + " 从远程加载 catalog");
        // An early load exists only when there was no local hash, and without one the local branch
        // cannot succeed. A load started early is therefore taken up here and the catalog is not
        // requested twice.
        catalogHandle = earlyCatalogHandle.IsValid()
                            ? std::move(earlyCatalogHandle)
                            : ContentSystem::LoadContentCatalogAsync(remoteCatalogUrl, false);
        co_await catalogHandle;  // W3
        if (catalogHandle.Status() == OperationStatus::Succeeded) {
            Log(logPrefix + " 远程 catalog 加载成功");
            loadSuccess = true;
            // Without a remote hash a saved copy could not be matched later, so nothing is
            // written. The save is awaited, so onSuccess runs after it has finished; a mismatch or
            // a failed write is only logged and the loaded catalog is still delivered.
            if (IsNonEmpty(remoteHash))
                co_await SaveCatalogToLocal(catalogHandle.LoadedBytes(), *remoteHash, localCatalogDir,
                                            catalogName, logPrefix);  // W4
        } else {
            LogError(logPrefix + " 远程 catalog 加载失败: " + catalogHandle.Error().value_or(""));
        }
    }

    // At most one callback runs, and an empty one is skipped.
    if (loadSuccess) {
        if (onSuccess)
            onSuccess(catalogHandle.Result());
    } else if (onFailed) {
        const auto& error = catalogHandle.Error();
        onFailed(error && !error->empty() ? *error : UnknownError);
    }
    // Released after the callbacks, since they read the result and the error from this handle.
    if (autoReleaseHandle && catalogHandle.IsValid())
        catalogHandle.Release();
}

// Hands the file work to a worker and logs its outcome after the await; the worker function itself
// does not log. The outcome affects only the log, so the caller carries on in every case.
platform::engine::Task<> CatalogLoader::SaveCatalogToLocal(std::shared_ptr<const std::string> bytes,
                                                           std::string remoteHash,
                                                           std::string localCatalogDir,
                                                           std::string catalogName, std::string logPrefix) {
    // The bytes are those the content system loaded: one download serves the
    // load and the copy.
    Log(logPrefix + " 远程 catalog 下载完成，准备保存到本地");
    // An empty catalog must not replace a cached copy that may still be good.
    if (!bytes || bytes->empty()) {
        LogWarning(logPrefix + " 下载的 catalog 数据为空，跳过保存");
        co_return;
    }
    // The files are written on a worker; frames go on meanwhile. The job owns
    // copies of everything it touches.
    auto save = [bytes = std::move(bytes), remoteHash, localCatalogDir, catalogName] {
        return WriteCatalogPair(*bytes, remoteHash, localCatalogDir, catalogName);
    };
    // The meaning of detail depends on kind: the catalog's path for Saved, the hash computed from
    // the bytes for HashMismatch, the error message for Failed.
    const SaveOutcome outcome = co_await platform::engine::RunOnWorker(std::move(save));
    switch (outcome.kind) {
        case SaveOutcome::Saved:
            Log(logPrefix + " catalog 和 hash 已同步保存到本地: " + outcome.detail);
            break;
        case SaveOutcome::HashMismatch:
            LogWarning(logPrefix + " catalog 内容与远程 hash 不符（远程: " + remoteHash +
                       ", 内容: " + outcome.detail + "），跳过保存");
            break;
        case SaveOutcome::Failed:
            LogWarning(logPrefix + " 保存 catalog 到本地失败: " + outcome.detail);
            break;
    }
}

// Replaces the cached pair so that an interruption does not leave a hash beside a catalog it does
// not belong to. Both new files are first written in full under temporary names, then the old pair
// is deleted, and then the new files are moved into place. A failure before the deletions leaves
// the old pair untouched; a later one costs at most the cached copy, which the next load fetches
// again.
CatalogLoader::SaveOutcome CatalogLoader::WriteCatalogPair(const std::string& bytes,
                                                           const std::string& remoteHash,
                                                           const std::string& localCatalogDir,
                                                           const std::string& catalogName) {
    // A catalog that changed on the server between its hash and its bytes must
    // not be cached under the other version's hash.
    if (IsSha256(remoteHash)) {
        std::string actual = platform::content::ContentHash(AsBytes(bytes));
        // Hex digits may come in either case: "AB" and "ab" name the same value.
        if (!EqualIgnoringCase(actual, remoteHash))
            return {SaveOutcome::HashMismatch, std::move(actual)};
    }
    const std::string catalogPath = CombinePath({localCatalogDir, catalogName + ".json"});
    const std::string hashPath = CombinePath({localCatalogDir, catalogName + ".hash"});
    try {
        Files::CreateDirectory(localCatalogDir);
        // The temporaries lie in the target folder, so the moves stay within one file system, as a
        // rename requires.
        const std::string catalogTemporary = catalogPath + ".tmp";
        const std::string hashTemporary = hashPath + ".tmp";
        Files::WriteBytes(catalogTemporary, AsBytes(bytes));
        Files::WriteText(hashTemporary, remoteHash);
        // MoveFile refuses an existing target, so the old files must go first.
        Files::DeleteFile(catalogPath);
        Files::DeleteFile(hashPath);
        // The deletions must be on the disk before the new catalog is: else a
        // power loss could leave the old hash beside the new catalog.
        Files::SyncDirectory(localCatalogDir);
        // The catalog goes first and the hash last. If the process stops between the two moves,
        // the folder has a catalog but no hash, and the next load treats that as no local copy.
        Files::MoveFile(catalogTemporary, catalogPath);
        Files::MoveFile(hashTemporary, hashPath);
        // Puts the moves on the disk before Saved is reported.
        Files::SyncDirectory(localCatalogDir);
        return {SaveOutcome::Saved, catalogPath};
    } catch (const std::exception& error) {
        // The paths are built again because the names declared inside the try block are out of
        // scope here.
        for (const std::string& temporary : {CombinePath({localCatalogDir, catalogName + ".json.tmp"}),
                                             CombinePath({localCatalogDir, catalogName + ".hash.tmp"})}) {
            try {
                Files::DeleteFile(temporary);
            } catch (const std::exception&) {
                // Best effort: a leftover temporary is overwritten by the next save.
            }
        }
        return {SaveOutcome::Failed, error.what()};
    }
}

// Errors are logged and do not reach the caller.
void CatalogLoader::ClearLocalCatalog(const std::string& catalogName) {
    try {
        // The folder is deleted with all its content, so a name such as "../other" must not lead
        // out of the catalog folder. The throw lands in the catch below and is logged like a file
        // error.
        if (!platform::content::IsPlainFileName(catalogName))
            throw std::invalid_argument("catalog 名称不是单一路径段: " + catalogName);
        const std::string folder = CombinePath({GetPersistentPath(), LocalCatalogFolder, catalogName});
        // Tested first so that the log reports a cleanup only when there was a folder to delete.
        if (Files::DirectoryExists(folder)) {
            Files::DeleteDirectory(folder, true);
            Log("[CatalogLoader] 已清理本地 catalog: " + catalogName);
        }
    } catch (const std::exception& error) {
        LogError(std::string("[CatalogLoader] 清理本地 catalog 失败: ") + error.what());
    }
}

// Removes the common parent of the catalog folders. The next save creates it again, because
// CreateDirectory also makes missing parents.
void CatalogLoader::ClearAllLocalCatalogs() {
    try {
        const std::string folder = CombinePath({GetPersistentPath(), LocalCatalogFolder});
        if (Files::DirectoryExists(folder)) {
            Files::DeleteDirectory(folder, true);
            Log("[CatalogLoader] 已清理所有本地 catalog");
        }
    } catch (const std::exception& error) {
        LogError(std::string("[CatalogLoader] 清理所有本地 catalog 失败: ") + error.what());
    }
}

std::string CatalogLoader::GetLocalCatalogUrl(const std::string& localCatalogPath) {
    std::string path = localCatalogPath;
    // An address uses forward slashes: "c\a.json" becomes "c/a.json".
    std::replace(path.begin(), path.end(), '\\', '/');
    return "file:///" + path;
}

std::string CatalogLoader::GetPersistentPath() {
    // Absolute, as on a device, so that the local address names the right file.
    return std::filesystem::absolute(platform::engine::EngineSettings::Current().persistentDataFolder)
        .string();
}

// The path operator adds the separators: "a", "b" and "c.json" give "a/b/c.json" on Linux. An
// absolute part discards what came before it, so "a" and "/b" give "/b"; later parts must be
// relative.
std::string CatalogLoader::CombinePath(std::initializer_list<std::string> paths) {
    std::filesystem::path joined;
    for (const auto& part : paths)
        joined /= part;
    return joined.string();
}

void CatalogLoader::Log(const std::string& message) {
    // The message is passed as an argument and not as the format string, so braces in a path or an
    // error text are printed as they are.
    platform::engine::Log::Info(fmt::format("{} {}", message, WallClock::LogTimeStamp()));
}

void CatalogLoader::LogWarning(const std::string& message) {
    platform::engine::Log::Warning(fmt::format("{} {}", message, WallClock::LogTimeStamp()));
}

void CatalogLoader::LogError(const std::string& message) {
    platform::engine::Log::Error(fmt::format("{} {}", message, WallClock::LogTimeStamp()));
}

}  // namespace AOT::Addressables
