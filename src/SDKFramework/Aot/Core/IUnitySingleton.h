#pragma once

namespace Brul::SDKFramework {

// A singleton carried by a scene object, registered with SingletonMgr
// together with that object.
class IUnitySingleton {
public:
    virtual ~IUnitySingleton() = default;

    // Called by SingletonMgr::TryReleaseIUnitySingletonByName.
    virtual void OnRelease() = 0;
};

}  // namespace Brul::SDKFramework
