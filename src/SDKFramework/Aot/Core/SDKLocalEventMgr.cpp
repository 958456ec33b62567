#include "SDKFramework/Aot/Core/SDKLocalEventMgr.h"

namespace Brul::SDKFramework {

void SDKLocalEventMgr::SetForwarder(std::shared_ptr<ISDKEventForwarder> forwarder) {
    std::lock_guard lock(_slotLock);
    // The old forwarder goes after the lock is released: its destructor may send.
    std::swap(_forwarder, forwarder);
}

void SDKLocalEventMgr::Clear() {
    SetForwarder(nullptr);
}

std::shared_ptr<ISDKEventForwarder> SDKLocalEventMgr::CurrentForwarder() {
    std::lock_guard lock(_slotLock);
    return _forwarder;
}

}  // namespace Brul::SDKFramework
