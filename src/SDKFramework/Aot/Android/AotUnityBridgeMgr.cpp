#include "SDKFramework/Aot/Android/AotUnityBridgeMgr.h"

#include "SDKFramework/Aot/Android/AotMessageCallBack.h"
#include "SDKFramework/Aot/Android/MessageCallBack.h"

namespace Brul::SDKFramework::Aot::Android {

using platform::java::JavaClass;
using platform::java::JavaObject;
using platform::java::JavaProxy;

const std::shared_ptr<AotUnityBridgeMgr>& AotUnityBridgeMgr::Instance() {
    if (!_instance) {
        _instance = std::make_shared<AotUnityBridgeMgr>();
        _instance->InitSelf();
    }
    return _instance;
}

template <class Callback>
void AotUnityBridgeMgr::Open(std::optional<JavaClass>& bridgeClass, JavaObject& bridgeObj) {
    // A class that cannot be opened leaves the field as it was.
    JavaClass opened("com.brulgame.unitysdk.UnityBridge");
    bridgeClass = std::move(opened);
    struct ReleaseClass {
        std::optional<JavaClass>& handle;
        ~ReleaseClass() { handle->Release(); }
    } release{bridgeClass};
    bridgeObj = bridgeClass->CallStatic<JavaObject>("getInstance", {});
    bridgeObj.Call("setMessageCallback", {std::static_pointer_cast<JavaProxy>(std::make_shared<Callback>())});
}

void AotUnityBridgeMgr::InitSelf() {
    Open<AotMessageCallBack>(aotUnityBridgeClass, aotUnityBridgeObj);
}

void AotUnityBridgeMgr::InitUnityBridge() {
    Open<MessageCallBack>(UnityBridgeClass, UnityBridgeObj);
}

JavaObject AotUnityBridgeMgr::AotGetPluginObj(const std::string& pluginName) const {
    if (!aotUnityBridgeObj)
        return {};
    return aotUnityBridgeObj.Call<JavaObject>("getPlugin", {pluginName});
}

JavaObject AotUnityBridgeMgr::GetPluginObj(const std::string& pluginName) const {
    if (!UnityBridgeObj)
        return {};
    return UnityBridgeObj.Call<JavaObject>("getPlugin", {pluginName});
}

void AotUnityBridgeMgr::ResetForTests() {
    _instance.reset();
}

}  // namespace Brul::SDKFramework::Aot::Android
