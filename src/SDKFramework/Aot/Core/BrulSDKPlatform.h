#pragma once

#include <memory>

#include "SDKFramework/Aot/Core/IIOSPlatformBridge.h"

namespace Brul::SDKFramework {

// Holds the current iOS bridge: a do-nothing bridge until the hot-update code
// installs one. Main thread; nothing is locked.
class BrulSDKPlatform {
public:
    // The current bridge, never empty.
    static IIOSPlatformBridge& IOSBridge();
    // Makes `bridge` current (shared with the caller); none restores the
    // do-nothing bridge. The replaced bridge gets no call.
    static void SetIOSBridge(std::shared_ptr<IIOSPlatformBridge> bridge);

private:
    static const std::shared_ptr<IIOSPlatformBridge>& EmptyIOSBridge();
    static std::shared_ptr<IIOSPlatformBridge>& Current();
};

}  // namespace Brul::SDKFramework
