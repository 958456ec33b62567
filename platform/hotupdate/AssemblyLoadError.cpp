#include "hotupdate/AssemblyLoadError.h"

namespace platform::hotupdate {

std::string ToString(AssemblyLoadErrorKind kind) {
    switch (kind) {
        case AssemblyLoadErrorKind::NoTrustedKey:
            return "NoTrustedKey";
        case AssemblyLoadErrorKind::BadSignature:
            return "BadSignature";
        case AssemblyLoadErrorKind::NotSharedObject:
            return "NotSharedObject";
        case AssemblyLoadErrorKind::DlopenFailed:
            return "DlopenFailed";
        case AssemblyLoadErrorKind::MissingEntryPoint:
            return "MissingEntryPoint";
        case AssemblyLoadErrorKind::EntryPointFailed:
            return "EntryPointFailed";
    }
    return "EntryPointFailed";
}

AssemblyLoadError::AssemblyLoadError(AssemblyLoadErrorKind kind, std::string reason)
    : std::runtime_error("AssemblyLoadError(" + ToString(kind) + "): " + reason),
      _kind(kind),
      _reason(std::move(reason)) {}

}  // namespace platform::hotupdate
