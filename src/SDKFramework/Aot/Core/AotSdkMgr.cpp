#include "SDKFramework/Aot/Core/AotSdkMgr.h"

#include "SDKFramework/Aot/Core/SDKUtility.h"
#include "engine/Application.h"
#include "engine/EngineSettings.h"
#include "engine/Log.h"

namespace Brul::SDKFramework {

using platform::engine::Log;
using platform::engine::RuntimePlatform;

namespace {

struct Implementation {
    const char* assemblyName;
    const char* className;
};

Implementation ImplementationFor(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Android:
            return {"BrulSDK.Aot.Android", "Brul.SDKFramework.Aot.Android.AotAndroidSdk"};
        case RuntimePlatform::IPhonePlayer:
            return {"BrulSDK.Aot.iOS", "Brul.SDKFramework.AotIosSdk"};
        case RuntimePlatform::WebGLPlayer:
            return {"BrulSDK.Aot.Wx", "Brul.SDKFramework.AotWxSdk"};
        default:
            return {"", ""};
    }
}

}  // namespace

void AotSdkMgr::Start() {
    curSdkPluginObj = AotBaseSdk::Create();
    RuntimePlatform platform = platform::engine::Application::GetPlatform();
    auto [assemblyName, className] = ImplementationFor(platform);
    Log::Info("[AotSdkMgr] Start, platform=" + platform::engine::ToString(platform) +
              ", assemblyName=" + assemblyName + ", className=" + className);
    if (std::string_view(className).empty())
        return;
    if (auto sdk = SDKUtility::Reflection::CreateInstance<AotBaseSdk>(assemblyName, className)) {
        curSdkPluginObj = std::move(sdk);
        Log::Info(std::string("[AotSdkMgr] Created ") + className + " success");
    } else {
        Log::Error(std::string("[AotSdkMgr] Created ") + className + " failed, using fallback AotBaseSdk");
    }
}

void AotSdkMgr::CallMethod(const std::string& methodName, const platform::reflection::Arguments& args) {
    if (curSdkPluginObj)
        curSdkPluginObj->CallMethod(methodName, args);
}

std::optional<std::string> AotSdkMgr::GetChannelId() {
    if (!curSdkPluginObj)
        return std::nullopt;
    return curSdkPluginObj->GetChannelId();
}

bool AotSdkMgr::IsInitSDKSuccessed() {
    return curSdkPluginObj && curSdkPluginObj->isInitSDKSuccessed;
}

int AotSdkMgr::GetPrivacyAgreeStatus() {
    return curSdkPluginObj ? curSdkPluginObj->GetPrivacyAgreeStatus() : 0;
}

void AotSdkMgr::InitAndroidPlugin(const std::string& key) {
    if (curSdkPluginObj)
        curSdkPluginObj->InitAndroidPlugin(key);
}

void AotSdkMgr::Release() {
    // The inherited release may drop the registry's last reference to this.
    auto keepAlive = weak_from_this().lock();
    TSDKSingleton::Release();
    curSdkPluginObj.reset();
}

}  // namespace Brul::SDKFramework
