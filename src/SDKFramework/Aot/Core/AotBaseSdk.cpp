#include "SDKFramework/Aot/Core/AotBaseSdk.h"

namespace Brul::SDKFramework {

void AotBaseSdk::InitSelf() {}

void AotBaseSdk::CallMethod(const std::string&, const platform::reflection::Arguments&) {}

std::any AotBaseSdk::CallMethodWithResult(const std::string&, const platform::reflection::Arguments&,
                                          const std::type_info&) {
    return {};
}

std::optional<std::string> AotBaseSdk::GetChannelId() {
    return "";
}

void AotBaseSdk::InitAndroidPlugin(const std::string&) {}

int AotBaseSdk::GetPrivacyAgreeStatus() {
    return 0;
}

}  // namespace Brul::SDKFramework
