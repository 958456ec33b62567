#pragma once

namespace platform::reflection {
class Module;
}

namespace Brul::SDKFramework {

// Registers the core SDK types with reflection, in the module
// "BrulSDK.Aot.Core": "Brul.SDKFramework.AotBaseSdk" and
// "Brul.SDKFramework.BaseFuncPlugin", each made through its Create. Raises
// reflection::ReflectionError when the module already has the names. Main
// thread.
void RegisterCoreTypes(platform::reflection::Module& module);

}  // namespace Brul::SDKFramework
