#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::hotupdate {

// Writes the smallest ECMA-335 image the metadata reader accepts: DOS header,
// PE/COFF headers, one ".text" section holding the CLI header and the
// metadata (root, stream headers, a "#~" table stream with one Module row and
// the heaps). Tests corrupt it at the offsets the layout gives.
struct MetadataImageRecipe {
    std::string moduleName = "mscorlib.dll";
    std::array<std::uint8_t, 16> mvid = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                         0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    bool pe32Plus = false;
    // 4-byte heap indexes in the table stream.
    bool wideHeapIndexes = false;
    // The streams, in this order; "#~" and "#-" both carry the table stream.
    std::vector<std::string> streams = {"#~", "#Strings", "#US", "#GUID", "#Blob"};
};

struct MetadataImageLayout {
    std::vector<std::uint8_t> bytes;
    // File offsets.
    std::size_t peSignature = 0;
    std::size_t optionalHeader = 0;
    std::size_t cliDirectory = 0;  // data directory 14: RVA, size
    std::size_t sectionHeader = 0;
    std::size_t cliHeader = 0;
    std::size_t metadata = 0;  // the metadata root ("BSJB")
    std::size_t metadataSize = 0;
    std::size_t streamHeaders = 0;  // the first stream header
    std::size_t tablesStream = 0;
};

MetadataImageLayout BuildMetadataImage(const MetadataImageRecipe& recipe = {});

// Little-endian stores into an image, for corruptions.
void Put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void Put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

}  // namespace platform::hotupdate
