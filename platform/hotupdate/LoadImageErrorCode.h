#pragma once

#include <string>

namespace platform::hotupdate {

// The result of registering a metadata image (RuntimeApi). 0 is success; log
// lines print the name (ToString).
enum class LoadImageErrorCode : int {
    OK = 0,
    // A PE image with a managed part, but something in it is out of bounds or
    // inconsistent: e_lfanew, the optional header, the CLI header or its
    // directory, the metadata root, a stream header, the module row.
    BAD_IMAGE = 1,
    // Not a managed PE image at all: no "MZ", no "PE\0\0", or no CLI header.
    UNKNOWN_IMAGE_FORMAT = 2,
    // A metadata root or table stream of a version this reader does not know.
    UNSUPPORT_FORMAT_VERSION = 3,
    // The uncompressed table stream "#-" (edit-and-continue images) instead
    // of the compressed "#~" one.
    UNMATCH_FORMAT_VARIANT = 4,
    // A HomologousImageMode value that is not one of the enumerators.
    INVALID_HOMOLOGOUS_MODE = 5,
    // An image with the same module version id (MVID) is registered already.
    HOMOLOGOUS_ASSEMBLY_HAS_LOADED = 6,
};

// The enumerator's name, "OK", "BAD_IMAGE", ...; "UNKNOWN(<n>)" for a value
// that is none of them.
std::string ToString(LoadImageErrorCode code);

}  // namespace platform::hotupdate
