#pragma once

#include <memory>
#include <string>

namespace Brul::SDKFramework {

// A plain singleton kept by SingletonMgr. Shared ownership: the registry
// holds it as a shared pointer.
class ISingleton : public std::enable_shared_from_this<ISingleton> {
public:
    virtual ~ISingleton() = default;

    virtual void Active() = 0;
    // Ends the singleton; called by the registry's release operations.
    virtual void Release() = 0;
    // The name the registry keys it by: the full class name with namespace
    // ("Brul.SDKFramework.AotSdkMgr").
    virtual std::string GetName() const = 0;
};

}  // namespace Brul::SDKFramework
