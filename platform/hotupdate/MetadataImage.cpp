#include "hotupdate/MetadataImage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

namespace platform::hotupdate {

namespace {

// Unwinds to ReadMetadataImage with the code of the first fault found.
struct ImageFault {
    LoadImageErrorCode code;
};

[[noreturn]] void Fail(LoadImageErrorCode code) {
    throw ImageFault{code};
}

// A bounds-checked little-endian view of a byte range. Offsets and sizes are
// 64-bit so that adding two 32-bit fields of the image cannot wrap.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}

    std::uint64_t Size() const { return _bytes.size(); }
    bool Has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= _bytes.size() && size <= _bytes.size() - offset;
    }
    // The sub-range; BAD_IMAGE when it is not inside.
    Bytes Sub(std::uint64_t offset, std::uint64_t size) const {
        if (!Has(offset, size))
            Fail(LoadImageErrorCode::BAD_IMAGE);
        return Bytes(_bytes.subspan(offset, size));
    }
    std::uint8_t U8(std::uint64_t offset) const { return static_cast<std::uint8_t>(Read(offset, 1)); }
    std::uint16_t U16(std::uint64_t offset) const { return static_cast<std::uint16_t>(Read(offset, 2)); }
    std::uint32_t U32(std::uint64_t offset) const { return static_cast<std::uint32_t>(Read(offset, 4)); }
    std::uint64_t U64(std::uint64_t offset) const { return Read(offset, 8); }
    // An index into a heap: 2 or 4 bytes wide.
    std::uint32_t Index(std::uint64_t offset, bool wide) const { return wide ? U32(offset) : U16(offset); }
    // The NUL-terminated text at `offset`, looking at most `limit` bytes far;
    // BAD_IMAGE when no NUL is there.
    std::string_view Text(std::uint64_t offset, std::uint64_t limit) const {
        if (offset >= _bytes.size())
            Fail(LoadImageErrorCode::BAD_IMAGE);
        auto rest = _bytes.subspan(offset, std::min<std::uint64_t>(limit, _bytes.size() - offset));
        auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        if (end == rest.end())
            Fail(LoadImageErrorCode::BAD_IMAGE);
        return {reinterpret_cast<const char*>(rest.data()), static_cast<std::size_t>(end - rest.begin())};
    }
    const std::uint8_t* Data(std::uint64_t offset) const { return _bytes.data() + offset; }

private:
    std::uint64_t Read(std::uint64_t offset, std::uint64_t size) const {
        if (!Has(offset, size))
            Fail(LoadImageErrorCode::BAD_IMAGE);
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < size; ++i)
            value |= std::uint64_t{_bytes[offset + i]} << (8 * i);
        return value;
    }

    std::span<const std::uint8_t> _bytes;
};

constexpr std::uint64_t RoundUp4(std::uint64_t value) {
    return (value + 3) & ~std::uint64_t{3};
}

constexpr std::uint32_t CliHeaderDirectory = 14;
constexpr std::uint32_t CliHeaderSize = 72;
constexpr std::uint32_t MetadataSignature = 0x424A5342;  // "BSJB"
constexpr std::uint64_t MaxVersionLength = 256;
constexpr std::uint64_t MaxStreamNameLength = 32;  // with its NUL
constexpr std::uint64_t SectionHeaderSize = 40;

// The file range of `size` bytes at `rva`: inside one section's raw data.
Bytes Resolve(const Bytes& file, const Bytes& sections, std::uint32_t count, std::uint32_t rva,
              std::uint32_t size) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t header = std::uint64_t{i} * SectionHeaderSize;
        std::uint64_t virtualAddress = sections.U32(header + 12);
        std::uint64_t rawSize = sections.U32(header + 16);
        std::uint64_t rawPointer = sections.U32(header + 20);
        if (rva < virtualAddress || rva - virtualAddress >= rawSize)
            continue;
        if (rva - virtualAddress + size > rawSize)
            Fail(LoadImageErrorCode::BAD_IMAGE);
        return file.Sub(rawPointer + (rva - virtualAddress), size);
    }
    Fail(LoadImageErrorCode::BAD_IMAGE);
}

struct Streams {
    std::optional<Bytes> tables;
    std::optional<Bytes> strings;
    std::optional<Bytes> guids;
};

Streams ReadStreams(const Bytes& metadata) {
    if (metadata.U32(0) != MetadataSignature)
        Fail(LoadImageErrorCode::BAD_IMAGE);
    if (metadata.U16(4) != 1 || metadata.U16(6) != 1)
        Fail(LoadImageErrorCode::UNSUPPORT_FORMAT_VERSION);
    std::uint64_t versionLength = metadata.U32(12);
    if (versionLength == 0 || versionLength % 4 != 0 || versionLength > MaxVersionLength)
        Fail(LoadImageErrorCode::BAD_IMAGE);
    metadata.Text(16, versionLength);

    std::uint64_t at = 16 + versionLength;
    std::uint16_t streamCount = metadata.U16(at + 2);
    at += 4;
    Streams streams;
    bool seen[6] = {};
    bool uncompressedTables = false;
    for (std::uint16_t i = 0; i < streamCount; ++i) {
        std::uint64_t offset = metadata.U32(at);
        std::uint64_t size = metadata.U32(at + 4);
        std::string_view name = metadata.Text(at + 8, MaxStreamNameLength);
        std::uint64_t headerSize = 8 + RoundUp4(name.size() + 1);
        if (!metadata.Has(at, headerSize))
            Fail(LoadImageErrorCode::BAD_IMAGE);
        Bytes stream = metadata.Sub(offset, size);
        at += headerSize;

        static constexpr std::string_view Known[] = {"#~", "#-", "#Strings", "#US", "#GUID", "#Blob"};
        auto known = std::find(std::begin(Known), std::end(Known), name);
        if (known == std::end(Known))
            Fail(LoadImageErrorCode::BAD_IMAGE);
        auto index = known - std::begin(Known);
        if (seen[index])
            Fail(LoadImageErrorCode::BAD_IMAGE);
        seen[index] = true;
        if (name == "#~")
            streams.tables = stream;
        else if (name == "#-")
            uncompressedTables = true;
        else if (name == "#Strings")
            streams.strings = stream;
        else if (name == "#GUID")
            streams.guids = stream;
    }
    if (uncompressedTables)
        Fail(LoadImageErrorCode::UNMATCH_FORMAT_VARIANT);
    if (!streams.tables || !streams.strings || !streams.guids)
        Fail(LoadImageErrorCode::BAD_IMAGE);
    return streams;
}

MetadataImage ReadModuleRow(const Streams& streams) {
    const Bytes& tables = *streams.tables;
    if (tables.U8(4) != 2 || tables.U8(5) != 0)
        Fail(LoadImageErrorCode::UNSUPPORT_FORMAT_VERSION);
    std::uint8_t heapSizes = tables.U8(6);
    std::uint64_t valid = tables.U64(8);
    // The Module table (number 0) comes first, with exactly one row.
    if ((valid & 1) == 0 || tables.U32(24) != 1)
        Fail(LoadImageErrorCode::BAD_IMAGE);
    bool wideStrings = heapSizes & 0x01;
    bool wideGuids = heapSizes & 0x02;
    std::uint64_t row = 24 + 4 * std::uint64_t(std::popcount(valid));
    std::uint32_t nameIndex = tables.Index(row + 2, wideStrings);
    std::uint32_t mvidIndex = tables.Index(row + 2 + (wideStrings ? 4 : 2), wideGuids);

    MetadataImage image;
    image.moduleName = streams.strings->Text(nameIndex, streams.strings->Size());
    // GUID indexes count from 1; 0 means none.
    if (image.moduleName.empty() || mvidIndex == 0)
        Fail(LoadImageErrorCode::BAD_IMAGE);
    Bytes mvid = streams.guids->Sub((std::uint64_t{mvidIndex} - 1) * 16, 16);
    std::memcpy(image.mvid.data(), mvid.Data(0), image.mvid.size());
    return image;
}

MetadataImage Read(const Bytes& file) {
    if (file.Size() < 2 || file.U8(0) != 'M' || file.U8(1) != 'Z')
        Fail(LoadImageErrorCode::UNKNOWN_IMAGE_FORMAT);
    std::uint64_t peHeader = file.U32(0x3C);
    if (!file.Has(peHeader, 4 + 20))
        Fail(LoadImageErrorCode::BAD_IMAGE);
    if (std::memcmp(file.Data(peHeader), "PE\0\0", 4) != 0)
        Fail(LoadImageErrorCode::UNKNOWN_IMAGE_FORMAT);

    std::uint64_t coff = peHeader + 4;
    std::uint32_t sectionCount = file.U16(coff + 2);
    std::uint64_t optionalSize = file.U16(coff + 16);
    Bytes optional = file.Sub(coff + 20, optionalSize);
    std::uint64_t directories = 0;
    switch (optional.U16(0)) {
        case 0x10B:
            directories = 96;
            break;  // PE32
        case 0x20B:
            directories = 112;
            break;  // PE32+
        default:
            Fail(LoadImageErrorCode::BAD_IMAGE);
    }
    std::uint64_t directoryCount = optional.U32(directories - 4);
    if (!optional.Has(directories, directoryCount * 8))
        Fail(LoadImageErrorCode::BAD_IMAGE);
    if (directoryCount <= CliHeaderDirectory)
        Fail(LoadImageErrorCode::UNKNOWN_IMAGE_FORMAT);
    std::uint32_t cliRva = optional.U32(directories + CliHeaderDirectory * 8);
    std::uint32_t cliSize = optional.U32(directories + CliHeaderDirectory * 8 + 4);
    if (cliRva == 0 && cliSize == 0)
        Fail(LoadImageErrorCode::UNKNOWN_IMAGE_FORMAT);
    if (cliSize < CliHeaderSize)
        Fail(LoadImageErrorCode::BAD_IMAGE);

    Bytes sections = file.Sub(coff + 20 + optionalSize, std::uint64_t{sectionCount} * SectionHeaderSize);
    Bytes cli = Resolve(file, sections, sectionCount, cliRva, CliHeaderSize);
    if (cli.U32(0) != CliHeaderSize)
        Fail(LoadImageErrorCode::BAD_IMAGE);
    std::uint32_t metadataRva = cli.U32(8);
    std::uint32_t metadataSize = cli.U32(12);
    if (metadataSize == 0)
        Fail(LoadImageErrorCode::BAD_IMAGE);
    Bytes metadata = Resolve(file, sections, sectionCount, metadataRva, metadataSize);
    return ReadModuleRow(ReadStreams(metadata));
}

}  // namespace

MetadataImageReadResult ReadMetadataImage(std::span<const std::uint8_t> bytes) {
    try {
        return {LoadImageErrorCode::OK, Read(Bytes(bytes))};
    } catch (const ImageFault& fault) {
        return {fault.code, {}};
    }
}

}  // namespace platform::hotupdate
