#include "SDKFramework/Aot/Core/BrulSDKPlatform.h"

#include "SDKFramework/Aot/Core/NullIOSPlatformBridge.h"

namespace Brul::SDKFramework {

const std::shared_ptr<IIOSPlatformBridge>& BrulSDKPlatform::EmptyIOSBridge() {
    static const std::shared_ptr<IIOSPlatformBridge> empty = std::make_shared<NullIOSPlatformBridge>();
    return empty;
}

std::shared_ptr<IIOSPlatformBridge>& BrulSDKPlatform::Current() {
    static std::shared_ptr<IIOSPlatformBridge> current = EmptyIOSBridge();
    return current;
}

IIOSPlatformBridge& BrulSDKPlatform::IOSBridge() {
    return *Current();
}

void BrulSDKPlatform::SetIOSBridge(std::shared_ptr<IIOSPlatformBridge> bridge) {
    Current() = bridge ? std::move(bridge) : EmptyIOSBridge();
}

}  // namespace Brul::SDKFramework
