#include "SDKFramework/Aot/Android/FuncPlugin.h"

#include <cmath>

#include "SDKFramework/Aot/Android/AndroidUtil.h"
#include "SDKFramework/Aot/Android/AotUnityBridgeMgr.h"
#include "engine/Screen.h"

namespace Brul::SDKFramework::Platforms::Android {

using Aot::Android::AndroidUtil;
using Aot::Android::AotUnityBridgeMgr;

namespace {

// The text a plugin's method answers, as Java gives it; "" without the plugin.
std::optional<std::string> TextFrom(const platform::java::JavaObject& plugin, const std::string& method,
                                    const platform::java::JavaArguments& args) {
    if (!plugin)
        return "";
    return AndroidUtil::CallAndroidMethod<std::optional<std::string>>(plugin, method, args);
}

}  // namespace

void FuncPlugin::OnInit() {
    curDevicePluginObj = AotUnityBridgeMgr::Instance()->GetPluginObj("Device");
    curFuncPluginObj = AotUnityBridgeMgr::Instance()->GetPluginObj("Func");
}

void FuncPlugin::InitApp(int hashCode, const std::string& jsonStr) {
    if (curDevicePluginObj)
        AndroidUtil::CallAndroidMethod(curDevicePluginObj, "initApp", {hashCode, jsonStr});
}

std::optional<std::string> FuncPlugin::GetPackageID() {
    return TextFrom(curDevicePluginObj, "getPackageID", {});
}

std::optional<std::string> FuncPlugin::GetChannelId() {
    return TextFrom(curDevicePluginObj, "getChannelId", {});
}

std::optional<std::string> FuncPlugin::GetDeviceId() {
    return TextFrom(curDevicePluginObj, "getDeviceId", {});
}

int FuncPlugin::GetNotchHeight(platform::engine::Vector2) {
    float outside = static_cast<float>(platform::engine::Screen::GetHeight()) -
                    platform::engine::Screen::GetSafeArea().height;
    return static_cast<int>(std::floor(outside)) / 2;
}

std::optional<std::string> FuncPlugin::GetXmlData(const std::string& key) {
    return TextFrom(curFuncPluginObj, "getXmlData", {key});
}

void FuncPlugin::CopyTextToClipboard(const std::string& str) {
    if (curFuncPluginObj)
        AndroidUtil::CallAndroidMethod(curFuncPluginObj, "copyTextToClipboard", {str});
}

void FuncPlugin::Release() {
    curDevicePluginObj = {};
    curFuncPluginObj = {};
    notchUtilsClass.reset();
}

void FuncPlugin::SaveImage(const std::string& path) {
    if (curFuncPluginObj)
        AndroidUtil::CallAndroidMethod(curFuncPluginObj, "saveImage", {path});
}

}  // namespace Brul::SDKFramework::Platforms::Android
