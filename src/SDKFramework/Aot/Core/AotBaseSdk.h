#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "reflection/Member.h"

namespace Brul::SDKFramework {

// The platform SDK object behind AotSdkMgr, and its do-nothing fallback:
// every operation does nothing and gives the empty result. Make objects with
// Create<T>(), which runs the object's own InitSelf as the last step of
// construction (reflection registrations use it as their factory). Main
// thread.
class AotBaseSdk {
public:
    virtual ~AotBaseSdk() = default;

    // A new T, its InitSelf run; errors of either pass to the caller.
    template <class T = AotBaseSdk>
    static std::shared_ptr<T> Create() {
        auto sdk = std::make_shared<T>();
        static_cast<AotBaseSdk&>(*sdk).InitSelf();
        return sdk;
    }

    bool isInitSDKSuccessed = false;

    virtual void CallMethod(const std::string& methodName, const platform::reflection::Arguments& args);
    // The result, as a T, of the method called with `args`; T's default when
    // the object gives none. Raises std::bad_any_cast when the object gives a
    // result of another type.
    template <class T>
    T CallMethod(const std::string& methodName, const platform::reflection::Arguments& args) {
        std::any result = CallMethodWithResult(methodName, args, typeid(T));
        return result.has_value() ? std::any_cast<T>(std::move(result)) : T{};
    }
    // None when the platform answers with none.
    virtual std::optional<std::string> GetChannelId();
    virtual void InitAndroidPlugin(const std::string& key);
    virtual int GetPrivacyAgreeStatus();

protected:
    // The object's own set-up, run once by Create.
    virtual void InitSelf();
    // What CallMethod<T> calls: a value of `resultType`, or empty for T's
    // default.
    virtual std::any CallMethodWithResult(const std::string& methodName,
                                          const platform::reflection::Arguments& args,
                                          const std::type_info& resultType);
};

}  // namespace Brul::SDKFramework
