// Content paths and catalog steps.

#include <stdexcept>

#include <fmt/format.h>

#include "Script.AOT/Addressables/CatalogLoader.h"
#include "Script.AOT/LocalSave/LocalStorage.h"
#include "Script/Start/BuiltinBundleRedirect.h"
#include "Script/Start/GameLauncher.h"
#include "Script/Start/RemoteConfig.h"
#include "content/ContentSystem.h"
#include "engine/Log.h"
#include "engine/WallClock.h"

using AOT::Addressables::CatalogLoader;
using AOT::LocalSave::LocalStorage;
using platform::content::ContentSystem;
using platform::engine::WallClock;

namespace {

constexpr const char* AddressablesRemotePathKey = "AddressablesRemotePath";
constexpr const char* AddressablesBasePathKey = "AddressablesBasePath";
constexpr const char* CdnRootPathKey = "CDNRootPath";
// Followed by the catalog's name. The stored number is 0 from the start of a load, 1 after success
// and -1 after failure.
constexpr const char* CatalogLoadedKeyPrefix = "CatalogLoaded_";

}  // namespace

// Joins by file-path rules: a part that starts with '/' throws away what came before it, and empty
// parts are skipped. {"a/", "b", "", "c"} gives "a/b/c", while {"a", "/b", "c"} gives "/b/c".
// UrlCombine differs: it trims the slashes and skips absent parts instead of throwing.
std::string GameLauncher::PathCombine(const std::vector<std::optional<std::string>>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The checks run over the whole list before the join, so an absent part throws even where
        // a later rooted part would have discarded it. The message counts parts from 1.
        if (!parts[i])
            throw std::invalid_argument(fmt::format("path join: part {0} is absent", i + 1));
        if (parts[i]->find('\0') != std::string::npos)
            throw std::invalid_argument(fmt::format("path join: part {0} holds a NUL character", i + 1));
    }
    std::string combined;
    for (const auto& part : parts) {
        if (part->empty())
            continue;
        if (part->front() == '/') {
            combined = *part;
            continue;
        }
        if (!combined.empty() && combined.back() != '/')
            combined += '/';
        combined += *part;
    }
    return combined;
}

// Needs remotePath and remoteVersionLink from the version step. Both joins come before the first
// write, so an absent part throws with the store and RemoteConfig::Path unchanged. The base path
// is stored without the version folder, and GetCatalogBasePath puts the two together again.
void GameLauncher::ApplyAddressablesRemotePath() {
    auto contentBase = PathCombine({remotePath, GetRunPlatform(), identifier, GetBuildType(), ResPathName});
    QelConfig::RemoteConfig::Path = PathCombine({contentBase, remoteVersionLink});
    LocalStorage::SetString(AddressablesRemotePathKey, QelConfig::RemoteConfig::Path);
    LocalStorage::SetString(AddressablesBasePathKey, contentBase);
    LocalStorage::SetString(RemoteVersionLinkKey, remoteVersionLink);
    // The first PathCombine throws on an absent remotePath, so it holds a value here.
    LocalStorage::SetString(CdnRootPathKey, *remotePath);
    LocalStorage::Save();
    Log("Addressables加载路径：" + QelConfig::RemoteConfig::Path);
}

// The steps share _stepSw, and each restarts it, so they have to run one after another for their
// timing lines to be right.
platform::engine::Task<> GameLauncher::InitializeAddressables() {
    _stepSw.Restart();
    Log("初始化Addressables...");
    // A failed initialisation goes unnoticed here: the loads report their own failures.
    co_await ContentSystem::InitializeAsync();
    Log(fmt::format("[耗时] Addressables初始化: {0}ms", _stepSw.ElapsedMilliseconds()));
    BuiltinBundleRedirect::Initialize();
    // Registered after BuiltinBundleRedirect::Initialize, so that the transform is not called
    // before its own set-up has run.
    ContentSystem::SetInternalIdTransform(&BuiltinBundleRedirect::TransformInternalId);
    Log("已注册 InternalIdTransformFunc：内置资源走本地，其余走 CDN");
}

// Reads the stored values rather than the members, so ApplyAddressablesRemotePath has to run
// first. A key not yet stored reads as empty, and UrlCombine leaves it out.
std::string GameLauncher::GetCatalogBasePath() {
    return UrlCombine({LocalStorage::GetString(AddressablesBasePathKey, ""),
                       LocalStorage::GetString(RemoteVersionLinkKey, "")});
}

// Waits for the load to end before it returns. A failure is only logged and the boot goes on.
platform::engine::Task<> GameLauncher::LoadSharedDependencyCatalog() {
    if (!hasCatalogDependency) {
        Log(std::string("版本配置未包含共享依赖Catalog，跳过加载: ") + SharedDependencyCatalogName);
        co_return;
    }
    _stepSw.Restart();
    // The name appears twice because the catalog lies in a folder of its own name: base "b" and
    // name "n" give "b/n/n".
    auto path = UrlCombine({GetCatalogBasePath(), SharedDependencyCatalogName, SharedDependencyCatalogName});
    // The flat layout reports a failure as an error, the classic one as a skip.
    const bool flat = _useFlatBundleOptimization;
    // Set by the success callback through a reference. The coroutine's frame, and this variable
    // with it, stays alive across the co_await.
    bool loaded = false;
    Log((flat ? "扁平化包：从远程加载共享依赖Catalog: " : "从CDN加载共享依赖Catalog: ") + path);
    co_await CatalogLoader::LoadCatalogAsync(
        path, SharedDependencyCatalogName,
        [this, flat, &loaded](auto) {
            Log(std::string(flat ? "共享依赖Catalog加载成功: " : "共依赖Catalog加载成功: ") +
                SharedDependencyCatalogName);
            loaded = true;
        },
        [this, flat](const std::string& message) {
            if (flat)
                LogError(
                    fmt::format("共享依赖Catalog加载失败: {0}, {1}", SharedDependencyCatalogName, message));
            else
                Log("共享依赖Catalog不存在或加载失败，跳过: " + message);
        },
        true, flat ? "[CatalogLoader]" : "[GameLauncher]");
    // Comes on top of the error callback's line, and also covers a load that ends without calling
    // either callback.
    if (flat && !loaded)
        LogError("共享依赖Catalog加载失败，游戏可能无法正常运行");
    Log(fmt::format("[耗时] 加载共享依赖Catalog: {0}ms", _stepSw.ElapsedMilliseconds()));
}

// True means that the load was started, not that it succeeded; the outcome arrives later in the
// stored flag. False comes back for an absent or empty name, before any flag is written.
bool GameLauncher::StartLoadMainCatalogAsync() {
    Log("开始异步加载主要Catalog: " + catalogName.value_or(""));
    if (!catalogName || catalogName->empty()) {
        LogError("主要Catalog名称为空，无法继续启动流程");
        return false;
    }
    auto key = CatalogLoadedKeyPrefix + *catalogName;
    // Reset and saved before the coroutine starts, so a 1 or -1 left by an earlier run can't pass
    // for the result of this load.
    LocalStorage::SetInt(key, 0);
    LocalStorage::Save();
    auto path = UrlCombine({GetCatalogBasePath(), *catalogName, *catalogName});
    // Gets a stopwatch of its own, because later steps restart _stepSw while this load is still
    // running.
    StartCoroutine(LoadMainCatalogCoroutine(path, key, Stopwatch::StartNew()));
    Log("已发起主要Catalog加载请求: " + path);
    return true;
}

// The parameters are taken by value because the caller returns while the load is running. The
// callbacks refer to the key held in this coroutine's frame.
platform::engine::Task<> GameLauncher::LoadMainCatalogCoroutine(std::string mainCatalogPath,
                                                                std::string mainCatalogLoadedFlagKey,
                                                                Stopwatch mainCatalogSw) {
    co_await CatalogLoader::LoadCatalogAsync(
        mainCatalogPath, catalogName.value_or(""),
        [this, &mainCatalogLoadedFlagKey](auto) {
            platform::engine::Log::Info(fmt::format("[GameLauncher] 主要Catalog加载成功: {0} {1}",
                                                    catalogName.value_or(""), WallClock::LogTimeStamp()));
            LocalStorage::SetInt(mainCatalogLoadedFlagKey, 1);
            LocalStorage::Save();
        },
        [this, &mainCatalogLoadedFlagKey](const std::string& message) {
            platform::engine::Log::Error(fmt::format("[GameLauncher] 主要Catalog加载失败: {0}, 异常: {1} {2}",
                                                     catalogName.value_or(""), message,
                                                     WallClock::LogTimeStamp()));
            LocalStorage::SetInt(mainCatalogLoadedFlagKey, -1);
            LocalStorage::Save();
        },
        true, "[GameLauncher]");
    // Logged after a failure too, so this line alone doesn't show that the catalog was loaded.
    platform::engine::Log::Info(fmt::format("[GameLauncher] [耗时] 异步加载主要Catalog({0}): {1}ms {2}",
                                            catalogName.value_or(""), mainCatalogSw.ElapsedMilliseconds(),
                                            WallClock::LogTimeStamp()));
}
