#pragma once

#include <stdexcept>
#include <string>

namespace platform::hotupdate {

// Why Assembly::Load refused an image.
enum class AssemblyLoadErrorKind {
    // No public key is trusted (the build sets none and none was set at run
    // time), so no image can be verified.
    NoTrustedKey,
    // No signature trailer, or a signature the trusted public key does not
    // verify (wrong key, changed bytes).
    BadSignature,
    // The signed bytes are no ELF shared object for this machine.
    NotSharedObject,
    // The dynamic loader refused the object; the message is its own text.
    DlopenFailed,
    // The object does not export HotUpdateModuleMain.
    MissingEntryPoint,
    // The entry point gave no usable module description, or registering the
    // module's types raised an error.
    EntryPointFailed,
};

// "NoTrustedKey", "BadSignature", "NotSharedObject", "DlopenFailed", "MissingEntryPoint",
// "EntryPointFailed".
std::string ToString(AssemblyLoadErrorKind kind);

// Raised by Assembly::Load. what() is the full description for a log line:
// "AssemblyLoadError(<kind>): <reason>".
class AssemblyLoadError : public std::runtime_error {
public:
    AssemblyLoadError(AssemblyLoadErrorKind kind, std::string reason);

    AssemblyLoadErrorKind Kind() const { return _kind; }
    const std::string& Reason() const { return _reason; }

private:
    AssemblyLoadErrorKind _kind;
    std::string _reason;
};

}  // namespace platform::hotupdate
