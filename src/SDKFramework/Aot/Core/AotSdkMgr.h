#pragma once

#include <memory>
#include <optional>
#include <string>

#include "SDKFramework/Aot/Core/AotBaseSdk.h"
#include "SDKFramework/Aot/Core/TSDKSingleton.h"

namespace Brul::SDKFramework {

// The hot-update code's entry to the channel's native SDK: holds one platform
// SDK object, chosen by Start from the running platform by module and class
// name, and forwards every call to it. Without an object (before Start, after
// Release) every call gives its default. Errors of the SDK object reach the
// caller unchanged. Main thread.
class AotSdkMgr : public TSDKSingleton<AotSdkMgr> {
public:
    static constexpr const char* FullName = "Brul.SDKFramework.AotSdkMgr";

    // Makes a fresh base object the SDK object, then, where the platform
    // table names an implementation, replaces it with a new object of that
    // class (when it can be created and is an AotBaseSdk).
    void Start();

    void CallMethod(const std::string& methodName, const platform::reflection::Arguments& args);
    template <class T>
    T CallMethod(const std::string& methodName, const platform::reflection::Arguments& args) {
        return curSdkPluginObj ? curSdkPluginObj->CallMethod<T>(methodName, args) : T{};
    }
    // None without an SDK object (not "").
    std::optional<std::string> GetChannelId();
    bool IsInitSDKSuccessed();
    int GetPrivacyAgreeStatus();
    void InitAndroidPlugin(const std::string& key);

    // Leaves the registry (the inherited release), then drops the SDK object.
    void Release() override;

private:
    std::shared_ptr<AotBaseSdk> curSdkPluginObj;
};

}  // namespace Brul::SDKFramework
