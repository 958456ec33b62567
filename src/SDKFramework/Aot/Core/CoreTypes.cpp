#include "SDKFramework/Aot/Core/CoreTypes.h"

#include "SDKFramework/Aot/Core/AotBaseSdk.h"
#include "SDKFramework/Aot/Core/BaseFuncPlugin.h"
#include "reflection/Module.h"

namespace Brul::SDKFramework {

void RegisterCoreTypes(platform::reflection::Module& module) {
    module.AddType<AotBaseSdk>("Brul.SDKFramework.AotBaseSdk").Factory(&AotBaseSdk::Create<AotBaseSdk>);
    module.AddType<BaseFuncPlugin>("Brul.SDKFramework.BaseFuncPlugin")
        .Factory(&BaseFuncPlugin::Create<BaseFuncPlugin>);
}

}  // namespace Brul::SDKFramework
