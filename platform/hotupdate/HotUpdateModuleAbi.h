#pragma once

#include <cstdint>

namespace platform::reflection {
class Module;
}

// The contract between the player and a hot-update module (a shared object
// that Assembly::Load maps from bytes). A module includes this header, is built
// against the same platform headers as the player, links none of the platform
// libraries (it uses the player's, which exports them) and defines exactly one
// entry point:
//
//   extern "C" const platform::hotupdate::HotUpdateModuleInfo* HotUpdateModuleMain() {
//       static const platform::hotupdate::HotUpdateModuleInfo info{
//           platform::hotupdate::HotUpdateAbiVersion, "HotUpdate", "1.0.0", &RegisterTypes};
//       return &info;
//   }
//
// The loader calls HotUpdateModuleMain once per load, on the main thread, then
// `registerTypes` with a new reflection module named `name`.

namespace platform::hotupdate {

// Raised whenever HotUpdateModuleInfo or the meaning of its fields changes; a
// module built for another value is refused.
inline constexpr std::uint32_t HotUpdateAbiVersion = 1;

struct HotUpdateModuleInfo {
    // HotUpdateAbiVersion as the module saw it when built.
    std::uint32_t abiVersion;
    // The module's simple name ("HotUpdate"): the reflection module's name and
    // the first part of the assembly's display name. Not empty.
    const char* name;
    // Shown in the display name as "Version=<version>". Not empty.
    const char* version;
    // Registers every type of the module (Module::AddType). An error it raises
    // fails the load with its message.
    void (*registerTypes)(platform::reflection::Module& module);
};

}  // namespace platform::hotupdate

// The symbol the loader looks up.
#define HOTUPDATE_MODULE_ENTRY_POINT "HotUpdateModuleMain"

extern "C" const platform::hotupdate::HotUpdateModuleInfo* HotUpdateModuleMain();
