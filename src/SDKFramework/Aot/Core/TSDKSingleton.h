#pragma once

#include <memory>
#include <string>

#include "SDKFramework/Aot/Core/ISingleton.h"
#include "SDKFramework/Aot/Core/SingletonMgr.h"

namespace Brul::SDKFramework {

// Base of the SDK singletons: `class AotSdkMgr : public TSDKSingleton<AotSdkMgr>`.
// T has a public constructor without arguments and names itself with
// `static constexpr const char* FullName` (full class name with namespace),
// which is the registry name. Main thread.
template <class T>
class TSDKSingleton : public ISingleton {
public:
    // The one instance: created on first use, stored, Init run (Instance()
    // inside Init gives it back), then retained by SingletonMgr.
    static std::shared_ptr<T> Instance() {
        if (_instance)
            return _instance;
        _instance = std::make_shared<T>();
        auto created = _instance;
        created->Init();
        SingletonMgr::Retain(std::static_pointer_cast<ISingleton>(created));
        return created;
    }
    static bool IsValid() { return _instance != nullptr; }

    virtual void Init() {}
    void Active() override {}
    // Acts on the stored instance, whichever object it is called on:
    // unregisters it and forgets it; nothing when there is none.
    void Release() override {
        if (!_instance)
            return;
        auto released = _instance;  // kept alive until this call returns
        SingletonMgr::Release(std::static_pointer_cast<ISingleton>(released));
        _instance.reset();
    }
    std::string GetName() const override { return T::FullName; }

protected:
    TSDKSingleton() = default;

    static inline std::shared_ptr<T> _instance;
};

}  // namespace Brul::SDKFramework
