#include "SDKFramework/Aot/Core/BaseFuncPlugin.h"

namespace Brul::SDKFramework {

void BaseFuncPlugin::OnInit() {}

void BaseFuncPlugin::InitApp(int, const std::string&) {}

std::string BaseFuncPlugin::GetPackageID() {
    return "";
}

std::string BaseFuncPlugin::GetChannelId() {
    return "";
}

std::string BaseFuncPlugin::GetNetworktype() {
    return "";
}

std::string BaseFuncPlugin::GetAppVer() {
    return "";
}

std::string BaseFuncPlugin::GetDeviceId() {
    return "";
}

int BaseFuncPlugin::GetNotchHeight(platform::engine::Vector2) {
    return 0;
}

std::string BaseFuncPlugin::GetXmlData(const std::string& key) {
    return key == "Publisher" ? PublicationNotice : "";
}

// The engine has no system clipboard on the platforms built here.
void BaseFuncPlugin::CopyTextToClipboard(const std::string&) {}

void BaseFuncPlugin::Release() {}

void BaseFuncPlugin::SaveImage(const std::string&) {}

}  // namespace Brul::SDKFramework
