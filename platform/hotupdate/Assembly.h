#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::reflection {
class Module;
class Type;
}  // namespace platform::reflection

namespace platform::hotupdate {

class VerifiedImage;

// A hot-update assembly: a module's shared object, loaded from signed bytes,
// and the reflection module its types were registered in. A cheap value
// (names and a pointer to the module); main thread, like the registry.
//
// Loading maps the code from memory, never from a file a download could have
// put on disk: the bytes go into an anonymous in-memory file (memfd) that the
// dynamic loader opens as /proc/self/fd/N (RTLD_NOW | RTLD_LOCAL). The module
// binds to the platform symbols of the player, which must export them (linking
// platform_hotupdate adds --export-dynamic to the executable).
//
// The code stays mapped for the life of the process, and so does its memfd:
// the registry keeps the module's types (their constructors and vtables live
// in that code) and has no removal, and the open descriptor keeps the path
// /proc/self/fd/N unique, since the loader would hand back an already loaded
// object for a path it has seen before. The descriptor costs no memory beyond
// the mapping, which holds the file's pages anyway.
//
// Loading the same bytes again maps a second copy and gives a second assembly
// with its own reflection module of the same name, as a second boot in one
// process needs; Registry::FindModule and Registry::FindType then still give
// the first, Assembly::GetType gives the assembly's own.
class Assembly {
public:
    // Checks the signature (AssemblyVerifier), checks that the image is an ELF
    // shared object for this machine, maps it, calls its HotUpdateModuleMain
    // (HotUpdateModuleAbi.h) and lets it register its types in a new
    // reflection module under the name it declares. Blocks for the mapping and
    // the registration. Raises AssemblyLoadError: BadSignature (nothing is
    // mapped), NotSharedObject, DlopenFailed (with the loader's text),
    // MissingEntryPoint, EntryPointFailed (the declaration is unusable or the
    // registration raised an error; types registered before the error stay in
    // the registry).
    static Assembly Load(std::span<const std::uint8_t> signedImage);
    // The same load of an image checked before (VerifiedImage::Check, maybe on
    // another thread): maps it, calls its entry point and registers its types.
    // Main thread. Raises AssemblyLoadError as above, but for the checks' kinds.
    static Assembly Load(VerifiedImage image);

    // The module's simple name, "HotUpdate".
    const std::string& GetName() const { return _name; }
    const std::string& GetVersion() const { return _version; }
    // "<name>, Version=<version>", e.g. "HotUpdate, Version=1.0.0".
    const std::string& FullName() const { return _fullName; }
    const reflection::Module& GetModule() const { return *_module; }

    // The assembly's type with exactly this full name (case-sensitive, with
    // namespace: "EntryScene" is not "Game.EntryScene"), or nullptr.
    const reflection::Type* GetType(std::string_view fullName) const;

private:
    Assembly(std::string name, std::string version, const reflection::Module& module);

    std::string _name;
    std::string _version;
    std::string _fullName;
    const reflection::Module* _module;
};

}  // namespace platform::hotupdate
