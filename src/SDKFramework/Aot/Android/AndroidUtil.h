#pragma once

#include <string>

#include "java/JavaObject.h"

namespace Brul::SDKFramework::Aot::Android {

// Java method calls by name on an object handle. Raise platform::java::JavaError
// for an empty handle, and pass the Java side's errors on unchanged.
class AndroidUtil {
public:
    static void CallAndroidMethod(const platform::java::JavaObject& javaObject, const std::string& method,
                                  const platform::java::JavaArguments& args);
    // ReturnType: int, bool, std::optional<std::string> (none for a Java
    // null), std::string ("" for null) or platform::java::JavaObject.
    template <class ReturnType>
    static ReturnType CallAndroidMethod(const platform::java::JavaObject& javaObject,
                                        const std::string& method,
                                        const platform::java::JavaArguments& args) {
        return javaObject.Call<ReturnType>(method, args);
    }
};

}  // namespace Brul::SDKFramework::Aot::Android
