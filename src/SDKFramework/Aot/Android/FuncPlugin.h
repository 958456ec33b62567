#pragma once

#include <optional>
#include <string>

#include "SDKFramework/Aot/Core/BaseFuncPlugin.h"
#include "java/JavaObject.h"

namespace Brul::SDKFramework::Platforms::Android {

// The Android function plugin: forwards to the Java plugins "Device" and
// "Func" taken through the bridge's second handle (Aot::Android::
// AotUnityBridgeMgr). Made by the hot-update code after InitAndroidPlugin;
// made earlier it has no plugins until OnInit runs again. An absent plugin
// gives the defaults; a Java null text stays absent; the Java side's errors
// reach the caller. Main thread.
class FuncPlugin : public BaseFuncPlugin {
public:
    // Takes both plugins again, replacing those held.
    void OnInit() override;
    void InitApp(int hashCode, const std::string& jsonStr) override;
    std::optional<std::string> GetPackageID() override;
    std::optional<std::string> GetChannelId() override;
    std::optional<std::string> GetDeviceId() override;
    // Half the screen height left outside the safe area, in whole pixels;
    // `size` is not read.
    int GetNotchHeight(platform::engine::Vector2 size) override;
    // Asks the Java side for every key, "Publisher" included.
    std::optional<std::string> GetXmlData(const std::string& key) override;
    void CopyTextToClipboard(const std::string& str) override;
    // Drops the plugin handles; the Java side gets no call.
    void Release() override;
    void SaveImage(const std::string& path) override;

private:
    platform::java::JavaObject curDevicePluginObj;
    std::optional<platform::java::JavaClass> notchUtilsClass;
    platform::java::JavaObject curFuncPluginObj;
};

}  // namespace Brul::SDKFramework::Platforms::Android
