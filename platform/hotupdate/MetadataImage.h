#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "hotupdate/LoadImageErrorCode.h"

namespace platform::hotupdate {

// What identifies a metadata image: the module's name and its module version
// id, from the first row of the Module table.
struct MetadataImage {
    std::string moduleName;
    std::array<std::uint8_t, 16> mvid{};

    bool operator==(const MetadataImage&) const = default;
};

struct MetadataImageReadResult {
    LoadImageErrorCode code = LoadImageErrorCode::BAD_IMAGE;
    // Filled when `code` is OK.
    MetadataImage image;
};

// Validates `bytes` as an ECMA-335 image and reads its identity. Checks, in
// order: the DOS header ("MZ", e_lfanew in bounds), "PE\0\0", the COFF header,
// the optional header (PE32 or PE32+) and its data directories, the CLI header
// (directory 14, resolved through the section table, cb = 72), the metadata
// root ("BSJB", version 1.1, a version string of a multiple of 4 bytes and at
// most 256), the stream headers (in bounds, NUL-terminated names padded to 4,
// each of "#~", "#-", "#Strings", "#US", "#GUID", "#Blob" at most once), the
// "#~" table stream (version 2.0) and its single Module row (name in
// "#Strings", MVID in "#GUID"). Every read is bounds-checked; a bad image gives
// its code (LoadImageErrorCode). Any thread; pure.
MetadataImageReadResult ReadMetadataImage(std::span<const std::uint8_t> bytes);

}  // namespace platform::hotupdate
