#include "SDKFramework/Aot/Core/BaseFuncPlugin.h"

#include "engine/Clipboard.h"

namespace Brul::SDKFramework {

void BaseFuncPlugin::OnInit() {}

void BaseFuncPlugin::InitApp(int, const std::string&) {}

std::optional<std::string> BaseFuncPlugin::GetPackageID() {
    return "";
}

std::optional<std::string> BaseFuncPlugin::GetChannelId() {
    return "";
}

std::optional<std::string> BaseFuncPlugin::GetNetworktype() {
    return "";
}

std::optional<std::string> BaseFuncPlugin::GetAppVer() {
    return "";
}

std::optional<std::string> BaseFuncPlugin::GetDeviceId() {
    return "";
}

int BaseFuncPlugin::GetNotchHeight(platform::engine::Vector2) {
    return 0;
}

std::optional<std::string> BaseFuncPlugin::GetXmlData(const std::string& key) {
    return key == "Publisher" ? PublicationNotice : "";
}

void BaseFuncPlugin::CopyTextToClipboard(const std::string& str) {
    platform::engine::Clipboard::SetText(str);
}

void BaseFuncPlugin::Release() {}

void BaseFuncPlugin::SaveImage(const std::string&) {}

}  // namespace Brul::SDKFramework
