#include "SDKFramework/Aot/Android/AndroidTypes.h"

#include "SDKFramework/Aot/Android/AotAndroidSdk.h"
#include "SDKFramework/Aot/Android/FuncPlugin.h"
#include "reflection/Module.h"

namespace Brul::SDKFramework::Aot::Android {

void RegisterAndroidTypes(platform::reflection::Module& module) {
    module.AddType<AotAndroidSdk>("Brul.SDKFramework.Aot.Android.AotAndroidSdk")
        .Base<AotBaseSdk>()
        .Factory(&AotBaseSdk::Create<AotAndroidSdk>);
    module.AddType<Platforms::Android::FuncPlugin>("Brul.SDKFramework.Platforms.Android.FuncPlugin")
        .Base<BaseFuncPlugin>()
        .Factory(&BaseFuncPlugin::Create<Platforms::Android::FuncPlugin>);
}

}  // namespace Brul::SDKFramework::Aot::Android
