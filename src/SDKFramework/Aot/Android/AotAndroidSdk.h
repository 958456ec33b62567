#pragma once

#include <optional>
#include <string>

#include "SDKFramework/Aot/Core/AotBaseSdk.h"
#include "java/JavaObject.h"

namespace Brul::SDKFramework::Aot::Android {

// The Android platform SDK object: the device plugin "Device" through the
// bridge's first handle from creation, the channel SDK plugin through the
// second handle from InitAndroidPlugin. An absent plugin gives the base
// defaults; the Java side's errors reach the caller. Main thread.
class AotAndroidSdk : public AotBaseSdk {
public:
    using AotBaseSdk::CallMethod;

    void CallMethod(const std::string& methodName, const platform::reflection::Arguments& args) override;
    std::optional<std::string> GetChannelId() override;
    // Opens the second handle again and takes the plugin named `key` through
    // it; on a failure to open, the previous plugin stays.
    void InitAndroidPlugin(const std::string& key) override;
    int GetPrivacyAgreeStatus() override;

protected:
    // Takes the device plugin through the first handle (opening it on the
    // bridge manager's first use; its failure fails the creation).
    void InitSelf() override;
    // Results of int, bool, std::string, std::optional<std::string> or
    // platform::java::JavaObject; JavaError for another type.
    std::any CallMethodWithResult(const std::string& methodName, const platform::reflection::Arguments& args,
                                  const std::type_info& resultType) override;

private:
    platform::java::JavaObject curSdkPluginObj;
    platform::java::JavaObject curDevicePluginObj;
};

}  // namespace Brul::SDKFramework::Aot::Android
