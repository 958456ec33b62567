#include "SDKFramework/Aot/Android/AndroidUtil.h"

namespace Brul::SDKFramework::Aot::Android {

void AndroidUtil::CallAndroidMethod(const platform::java::JavaObject& javaObject, const std::string& method,
                                    const platform::java::JavaArguments& args) {
    javaObject.Call(method, args);
}

}  // namespace Brul::SDKFramework::Aot::Android
