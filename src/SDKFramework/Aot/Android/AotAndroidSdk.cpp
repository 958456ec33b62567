#include "SDKFramework/Aot/Android/AotAndroidSdk.h"

#include <optional>

#include "SDKFramework/Aot/Android/AndroidUtil.h"
#include "SDKFramework/Aot/Android/AotUnityBridgeMgr.h"
#include "java/JavaError.h"

namespace Brul::SDKFramework::Aot::Android {

using platform::java::JavaObject;

void AotAndroidSdk::InitSelf() {
    curDevicePluginObj = AotUnityBridgeMgr::Instance()->AotGetPluginObj("Device");
}

void AotAndroidSdk::CallMethod(const std::string& methodName, const platform::reflection::Arguments& args) {
    if (curSdkPluginObj)
        AndroidUtil::CallAndroidMethod(curSdkPluginObj, methodName, args);
}

std::any AotAndroidSdk::CallMethodWithResult(const std::string& methodName,
                                             const platform::reflection::Arguments& args,
                                             const std::type_info& resultType) {
    if (!curSdkPluginObj)
        return {};
    if (resultType == typeid(int))
        return AndroidUtil::CallAndroidMethod<int>(curSdkPluginObj, methodName, args);
    if (resultType == typeid(bool))
        return AndroidUtil::CallAndroidMethod<bool>(curSdkPluginObj, methodName, args);
    if (resultType == typeid(std::string))
        return AndroidUtil::CallAndroidMethod<std::string>(curSdkPluginObj, methodName, args);
    if (resultType == typeid(std::optional<std::string>))
        return AndroidUtil::CallAndroidMethod<std::optional<std::string>>(curSdkPluginObj, methodName, args);
    if (resultType == typeid(JavaObject))
        return AndroidUtil::CallAndroidMethod<JavaObject>(curSdkPluginObj, methodName, args);
    throw platform::java::JavaError("no Java conversion for the result type of " + methodName);
}

std::optional<std::string> AotAndroidSdk::GetChannelId() {
    if (!curDevicePluginObj)
        return "";
    return AndroidUtil::CallAndroidMethod<std::optional<std::string>>(curDevicePluginObj, "getChannelId", {});
}

void AotAndroidSdk::InitAndroidPlugin(const std::string& key) {
    auto& manager = AotUnityBridgeMgr::Instance();
    manager->InitUnityBridge();
    curSdkPluginObj = manager->GetPluginObj(key);
}

int AotAndroidSdk::GetPrivacyAgreeStatus() {
    return CallMethod<int>("getPrivacyAgreeStatus", {});
}

}  // namespace Brul::SDKFramework::Aot::Android
