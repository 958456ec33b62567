// Metadata images, the hot-update assembly and the hand-over to its entry component.

#include <exception>
#include <set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Script/Start/GameLauncher.h"
#include "content/ContentSystem.h"
#include "engine/FrameWait.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/WorkerPool.h"
#include "hotupdate/AssemblyVerifier.h"
#include "hotupdate/RuntimeApi.h"
#include "reflection/Type.h"

using platform::content::ContentSystem;
using platform::content::OperationHandle;
using platform::content::OperationStatus;
using platform::content::TextAsset;
using platform::engine::Component;
using platform::engine::GameObject;
using platform::engine::Ref;
using platform::hotupdate::AssemblyVerifier;
using platform::hotupdate::VerifiedImage;

namespace {

constexpr const char* EntryObjectName = "Entry";
constexpr const char* EntryTypeName = "EntryScene";

}  // namespace

void GameLauncher::StartLoadAOTAssemblies() {
    Log("开始加载所有AOT补充元数据程序集");
    metadataByteDic.clear();
    StartCoroutine(LoadAOTAssemblies());
}

platform::engine::Task<> GameLauncher::LoadAOTAssemblies() {
    if (!metadataDllList || metadataDllList->empty()) {
        Log("metadataDllList为空或未初始化");
        co_return;
    }
    // All loads run together; awaiting them in list order fixes the order of the map and of the lines.
    std::vector<OperationHandle<TextAsset>> handles;
    for (const auto& key : *metadataDllList) {
        Log("开始加载元数据dll：" + key);
        handles.push_back(ContentSystem::LoadTextAssetAsync(key));
    }
    std::set<std::string, std::less<>> names;
    for (std::size_t index = 0; index < handles.size(); ++index) {
        co_await handles[index];
        const auto& handle = handles[index];
        // A load that succeeds always yields its asset, zero bytes long or not.
        if (handle.Status() != OperationStatus::Succeeded) {
            LogError("加载资源失败，" + (*metadataDllList)[index]);
            continue;
        }
        const TextAsset& asset = handle.Result();
        platform::engine::Log::Info("加载到的元数据dll：" + asset.name);
        if (names.insert(asset.name).second)
            metadataByteDic.emplace_back(asset.name, asset.bytes);
        else
            LogWarning("元数据dll重名，保留先加载的一份：" + asset.name);
        handle.Release();
    }
    loadMetadataThread->Start();
}

void GameLauncher::LoadMetadataByte() {
    using platform::hotupdate::HomologousImageMode;
    using platform::hotupdate::LoadImageErrorCode;
    using platform::hotupdate::RuntimeApi;
    for (const auto& [name, bytes] : metadataByteDic) {
        auto code = RuntimeApi::LoadMetadataForAOTAssembly(bytes, HomologousImageMode::SuperSet);
        auto line = code == LoadImageErrorCode::OK ? "加载dll，" + name + "成功"
                                                   : fmt::format("加载dll，{0}失败，error：{1}", name,
                                                                 platform::hotupdate::ToString(code));
        syncContext([line = std::move(line)] { platform::engine::Log::Info(line); });
    }
    metadataByteDic.clear();
}

void GameLauncher::StartDllPrefetch(std::string dllAddress) {
    _dllPrefetch = std::make_shared<DllPrefetch>();
    _dllPrefetch->dllAddress = std::move(dllAddress);
    _dllPrefetch->handle = ContentSystem::LoadTextAssetAsync(_dllPrefetch->dllAddress);
    StartCoroutine(PrefetchDll(_dllPrefetch));
}

platform::engine::Task<> GameLauncher::PrefetchDll(std::shared_ptr<DllPrefetch> prefetch) {
    co_await prefetch->handle;
    if (prefetch->handle.Status() == OperationStatus::Succeeded) {
        // The job owns a copy: the handle's bytes stay the main thread's.
        auto check = platform::engine::RunOnWorker(
            [bytes = prefetch->handle.Result().bytes, key = AssemblyVerifier::TrustedPublicKey()] {
                return VerifiedImage::Check(bytes, key);
            });
        try {
            VerifiedImage image = co_await check;
            prefetch->image.emplace(std::move(image));
        } catch (...) {
            // Raised again by the load, which reports it.
            prefetch->checkError = std::current_exception();
        }
    }
    prefetch->done = true;
}

VerifiedImage GameLauncher::TakeVerifiedImage(DllPrefetch& prefetch) {
    if (prefetch.checkError)
        std::rethrow_exception(std::exchange(prefetch.checkError, nullptr));
    auto key = AssemblyVerifier::TrustedPublicKey();
    if (!prefetch.image || !key || prefetch.image->Key() != *key)
        return VerifiedImage::Check(prefetch.handle.Result().bytes, key);
    return std::move(*std::exchange(prefetch.image, std::nullopt));
}

platform::engine::Task<> GameLauncher::LoadDll(std::string dllAddress) {
    Log("加载热更DLL: " + dllAddress);
    if (!_dllPrefetch || _dllPrefetch->dllAddress != dllAddress)
        StartDllPrefetch(dllAddress);
    const auto prefetch = std::exchange(_dllPrefetch, nullptr);
    const auto& dllLoadHandle = prefetch->handle;
    co_await dllLoadHandle;
    // The check's completion comes through the main-thread context, which wakes the frame loop. Named: GCC
    // 12 destroys a temporary that lives across a co_await twice.
    platform::engine::WaitUntil checked([prefetch] { return prefetch->done; });
    co_await checked;
    // A load that succeeds always yields its asset, so the asset is never missing here; zero bytes are an
    // asset too, which the assembly load then refuses.
    if (dllLoadHandle.Status() != OperationStatus::Succeeded) {
        LogError(fmt::format("加载热更DLL失败: {0}", dllLoadHandle.Error().value_or("")));
        co_return;
    }
    Log(fmt::format("热更DLL加载成功，大小: {0} 字节", dllLoadHandle.Result().bytes.size()));
    try {
        // The signature was checked before anything of the image is mapped.
        hotUpdateAssembly = platform::hotupdate::Assembly::Load(TakeVerifiedImage(*prefetch));
        Log("热更程序集加载成功: " + hotUpdateAssembly->FullName());
    } catch (const std::exception& error) {
        LogError(fmt::format("加载热更程序集失败: {0}", error.what()));
    }
    // The assembly keeps its own copy of the image.
    dllLoadHandle.Release();
}

bool GameLauncher::CreateHotUpdateEntry() {
    Ref<GameObject> go = GameObject::Create(EntryObjectName);
    DontDestroyOnLoad(go);
    return AddComponent(EntryTypeName, go);
}

bool GameLauncher::AddComponent(const std::string& typeName, const Ref<GameObject>& go) {
    const platform::reflection::Type* type =
        hotUpdateAssembly ? hotUpdateAssembly->GetType(typeName) : nullptr;
    if (!type || !type->IsA<Component>()) {
        platform::engine::Log::Error("找不到热更新脚本类型！");
        return false;
    }
    go->AddComponent(*type);
    return true;
}
