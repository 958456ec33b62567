#pragma once

namespace platform::reflection {
class Module;
}

namespace Brul::SDKFramework::Aot::Android {

// Registers the Android SDK types with reflection, in the module
// "BrulSDK.Aot.Android", where the SDK manager looks for them:
// "Brul.SDKFramework.Aot.Android.AotAndroidSdk" (an AotBaseSdk) and
// "Brul.SDKFramework.Platforms.Android.FuncPlugin" (a BaseFuncPlugin), each
// made through its Create. Raises reflection::ReflectionError when the module
// already has the names. Main thread.
void RegisterAndroidTypes(platform::reflection::Module& module);

}  // namespace Brul::SDKFramework::Aot::Android
