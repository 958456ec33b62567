#include "hotupdate/Assembly.h"

#include <dlfcn.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <utility>

#include "hotupdate/AssemblyLoadError.h"
#include "hotupdate/AssemblyVerifier.h"
#include "hotupdate/HotUpdateModuleAbi.h"
#include "hotupdate/VerifiedImage.h"
#include "reflection/Registry.h"

namespace platform::hotupdate {

namespace {

[[noreturn]] void Fail(AssemblyLoadErrorKind kind, std::string reason) {
    throw AssemblyLoadError(kind, std::move(reason));
}

}  // namespace

Assembly Assembly::Load(std::span<const std::uint8_t> signedImage) {
    return Load(VerifiedImage::Check(signedImage, AssemblyVerifier::TrustedPublicKey()));
}

Assembly Assembly::Load(VerifiedImage image) {
    int fd = image.TakeDescriptor();
    if (fd < 0)
        Fail(AssemblyLoadErrorKind::DlopenFailed, "the image's in-memory file was taken before");
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* text = dlerror();
        close(fd);
        Fail(AssemblyLoadErrorKind::DlopenFailed, text ? text : "the dynamic loader refused the image");
    }
    // From here on the object stays loaded and `fd` stays open, whatever
    // happens (see the class comment): its initialisers have run already.

    auto entryPoint =
        reinterpret_cast<decltype(&HotUpdateModuleMain)>(dlsym(library, HOTUPDATE_MODULE_ENTRY_POINT));
    if (!entryPoint)
        Fail(AssemblyLoadErrorKind::MissingEntryPoint, "the image exports no " HOTUPDATE_MODULE_ENTRY_POINT);

    const HotUpdateModuleInfo* info = nullptr;
    try {
        info = entryPoint();
    } catch (const std::exception& error) {
        Fail(AssemblyLoadErrorKind::EntryPointFailed,
             std::string(HOTUPDATE_MODULE_ENTRY_POINT " failed: ") + error.what());
    } catch (...) {
        Fail(AssemblyLoadErrorKind::EntryPointFailed, HOTUPDATE_MODULE_ENTRY_POINT " failed");
    }
    if (!info)
        Fail(AssemblyLoadErrorKind::EntryPointFailed,
             HOTUPDATE_MODULE_ENTRY_POINT " gave no module description");
    if (info->abiVersion != HotUpdateAbiVersion)
        Fail(AssemblyLoadErrorKind::EntryPointFailed,
             "the module was built for hot-update ABI version " + std::to_string(info->abiVersion) +
                 ", the player has " + std::to_string(HotUpdateAbiVersion));
    if (!info->name || !*info->name || !info->version || !*info->version || !info->registerTypes)
        Fail(AssemblyLoadErrorKind::EntryPointFailed,
             "the module description lacks its name, version or registration");

    auto& module = reflection::Registry::AddModule(info->name);
    try {
        info->registerTypes(module);
    } catch (const std::exception& error) {
        Fail(AssemblyLoadErrorKind::EntryPointFailed,
             std::string("registering the module's types failed: ") + error.what());
    } catch (...) {
        Fail(AssemblyLoadErrorKind::EntryPointFailed, "registering the module's types failed");
    }
    return Assembly(info->name, info->version, module);
}

Assembly::Assembly(std::string name, std::string version, const reflection::Module& module)
    : _name(std::move(name)),
      _version(std::move(version)),
      _fullName(_name + ", Version=" + _version),
      _module(&module) {}

const reflection::Type* Assembly::GetType(std::string_view fullName) const {
    return _module->FindType(fullName);
}

}  // namespace platform::hotupdate
