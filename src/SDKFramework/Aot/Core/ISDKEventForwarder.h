#pragma once

#include <any>

namespace Brul::SDKFramework {

// Implemented by the hot-update code: receives every event of the SDK bridge.
// Each argument carries its type and value as the sender gave them (an empty
// std::any for no value). Called on the sender's thread, which may be a Java
// thread; errors raised here reach the sender.
class ISDKEventForwarder {
public:
    virtual ~ISDKEventForwarder() = default;

    virtual void Send(int eventId) = 0;
    virtual void Send(int eventId, const std::any& arg1) = 0;
    virtual void Send(int eventId, const std::any& arg1, const std::any& arg2) = 0;
    virtual void Send(int eventId, const std::any& arg1, const std::any& arg2, const std::any& arg3) = 0;
    virtual void Send(int eventId, const std::any& arg1, const std::any& arg2, const std::any& arg3,
                      const std::any& arg4) = 0;
    virtual void Send(int eventId, const std::any& arg1, const std::any& arg2, const std::any& arg3,
                      const std::any& arg4, const std::any& arg5) = 0;
    virtual void Send(int eventId, const std::any& arg1, const std::any& arg2, const std::any& arg3,
                      const std::any& arg4, const std::any& arg5, const std::any& arg6) = 0;
};

}  // namespace Brul::SDKFramework
