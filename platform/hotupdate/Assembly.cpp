#include "hotupdate/Assembly.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>

#include "hotupdate/AssemblyLoadError.h"
#include "hotupdate/AssemblyVerifier.h"
#include "hotupdate/HotUpdateModuleAbi.h"
#include "reflection/Registry.h"

namespace platform::hotupdate {

namespace {

#if defined(__x86_64__)
constexpr Elf64_Half HostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half HostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr Elf32_Half HostMachine = EM_386;
#elif defined(__arm__)
constexpr Elf32_Half HostMachine = EM_ARM;
#else
#error "hot-update assemblies: unknown machine"
#endif

[[noreturn]] void Fail(AssemblyLoadErrorKind kind, std::string reason) {
    throw AssemblyLoadError(kind, std::move(reason));
}

// What the loader would also refuse, said more plainly than its text.
void CheckSharedObject(std::span<const std::uint8_t> image) {
    ElfW(Ehdr) header;
    if (image.size() < sizeof header || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0)
        Fail(AssemblyLoadErrorKind::NotSharedObject, "the image is not an ELF file");
    std::memcpy(&header, image.data(), sizeof header);
    constexpr unsigned char HostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    constexpr unsigned char HostData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (header.e_ident[EI_CLASS] != HostClass || header.e_ident[EI_DATA] != HostData ||
        header.e_machine != HostMachine)
        Fail(AssemblyLoadErrorKind::NotSharedObject, "the image is an ELF file for another machine");
    if (header.e_type != ET_DYN)
        Fail(AssemblyLoadErrorKind::NotSharedObject, "the image is an ELF file but not a shared object");
}

// An anonymous in-memory file holding the image; its descriptor.
int WriteToMemoryFile(std::span<const std::uint8_t> image) {
    int fd = memfd_create("hotupdate-assembly", MFD_CLOEXEC);
    if (fd < 0)
        Fail(AssemblyLoadErrorKind::DlopenFailed,
             std::string("cannot create an in-memory file: ") + std::strerror(errno));
    std::size_t written = 0;
    while (written < image.size()) {
        ssize_t count = write(fd, image.data() + written, image.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            int error = errno;
            close(fd);
            Fail(AssemblyLoadErrorKind::DlopenFailed,
                 std::string("cannot write the in-memory file: ") + std::strerror(error));
        }
        written += static_cast<std::size_t>(count);
    }
    return fd;
}

}  // namespace

Assembly Assembly::Load(std::span<const std::uint8_t> signedImage) {
    auto image = AssemblyVerifier::Verify(signedImage);
    CheckSharedObject(image);

    int fd = WriteToMemoryFile(image);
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
