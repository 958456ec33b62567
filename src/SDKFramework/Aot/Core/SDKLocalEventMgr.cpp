#include "SDKFramework/Aot/Core/SDKLocalEventMgr.h"

namespace Brul::SDKFramework {

void SDKLocalEventMgr::SetForwarder(std::shared_ptr<ISDKEventForwarder> forwarder) {
    _forwarder.store(std::move(forwarder));
}

void SDKLocalEventMgr::Clear() {
    _forwarder.store(nullptr);
}

}  // namespace Brul::SDKFramework
