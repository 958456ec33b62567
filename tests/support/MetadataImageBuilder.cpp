/*
 * Builds a small managed DLL image in memory, from the inside out. StreamData makes the content of
 * one metadata stream, Metadata joins the streams behind a root and its headers, and
 * BuildMetadataImage wraps the result in PE and CLI headers while noting file offsets in the
 * layout. Everything goes through Writer, which appends little-endian values to a growing vector,
 * so the order of the calls is the order of the bytes. Fields that are skipped by padding stay
 * zero.
 */
#include "support/MetadataImageBuilder.h"

#include <algorithm>
#include <cstring>

namespace platform::hotupdate {

namespace {

// Rounds up to a multiple of step, which must not be zero: with step 4, 5 becomes (5 + 3) / 4 * 4
// = 8, and 8 stays 8.
constexpr std::size_t RoundUp(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

class Writer {
public:
    std::vector<std::uint8_t> bytes;

    std::size_t Offset() const { return bytes.size(); }
    void U8(std::uint8_t value) { bytes.push_back(value); }
    void U16(std::uint16_t value) {
        // Grows the buffer first, because Put16 overwrites existing bytes and does not append.
        Zeros(2);
        Put16(bytes, bytes.size() - 2, value);
    }
    void U32(std::uint32_t value) {
        Zeros(4);
        Put32(bytes, bytes.size() - 4, value);
    }
    void U64(std::uint64_t value) {
        U32(static_cast<std::uint32_t>(value));
        U32(static_cast<std::uint32_t>(value >> 32));
    }
    // A narrow index keeps just the low 16 bits of the value.
    void Index(std::uint32_t value, bool wide) { wide ? U32(value) : U16(static_cast<std::uint16_t>(value)); }
    void Bytes(const void* data, std::size_t size) {
        auto* begin = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), begin, begin + size);
    }
    void Zeros(std::size_t count) { bytes.resize(bytes.size() + count); }
    // Never shrinks: an offset that has already been passed leaves the bytes as they are.
    void PadTo(std::size_t offset) { bytes.resize(std::max(bytes.size(), offset)); }
    void Align(std::size_t step) { bytes.resize(RoundUp(bytes.size(), step)); }
};

std::vector<std::uint8_t> TableStream(const MetadataImageRecipe& recipe) {
    Writer w;
    w.U32(0);
    w.U8(2);  // version 2.0
    w.U8(0);
    // The three bits widen the indexes into #Strings, #GUID and #Blob. They must agree with the
    // width passed to Index below, or a reader would misplace the columns of the row.
    w.U8(recipe.wideHeapIndexes ? 0x07 : 0x00);
    w.U8(1);
    // Bit 0 stands for table 0. One row count follows for each bit set here, hence the single
    // count below.
    w.U64(1);                            // valid: the Module table only
    w.U64(0);                            // sorted
    w.U32(1);                            // one Module row
    w.U16(0);                            // Generation
    // Offset 0 of the heap is the empty string, so the name that StreamData writes starts at 1.
    w.Index(1, recipe.wideHeapIndexes);  // Name: "#Strings" offset 1
    // GUID indexes count from 1; 0 means no GUID, as in the two columns below.
    w.Index(1, recipe.wideHeapIndexes);  // Mvid: the first GUID
    w.Index(0, recipe.wideHeapIndexes);  // EncId
    w.Index(0, recipe.wideHeapIndexes);  // EncBaseId
    // The narrow form is 38 bytes long and grows to 40; the wide form goes from 46 to 48.
    w.Align(4);
    return w.bytes;
}

// The lengths returned are multiples of 4, which keeps the next stream aligned when Metadata
// appends them back to back.
std::vector<std::uint8_t> StreamData(const MetadataImageRecipe& recipe, const std::string& name) {
    if (name == "#~" || name == "#-")
        return TableStream(recipe);
    if (name == "#Strings") {
        Writer w;
        w.U8(0);
        w.Bytes(recipe.moduleName.data(), recipe.moduleName.size());
        w.U8(0);
        w.Align(4);
        return w.bytes;
    }
    if (name == "#GUID")
        return {recipe.mvid.begin(), recipe.mvid.end()};
    return std::vector<std::uint8_t>(4);  // "#US", "#Blob": the empty entry
}

// Both output offsets count from the metadata root. `tables` is left untouched when the recipe has
// no table stream, and names the last one when it has several.
std::vector<std::uint8_t> Metadata(const MetadataImageRecipe& recipe, std::size_t& streamHeaders,
                                   std::size_t& tables) {
    static constexpr char Version[] = "v4.0.30319";
    // sizeof counts the terminating zero: 11 bytes, padded to 12.
    const std::size_t versionLength = RoundUp(sizeof Version, 4);
    std::size_t headersSize = 0;
    for (auto& name : recipe.streams)
        headersSize += 8 + RoundUp(name.size() + 1, 4);
    // The headers hold offsets to data that comes after them, so their total size is needed first.
    // The default recipe gives 16 + 12 + 4 + 76 = 108.
    std::size_t dataOffset = 16 + versionLength + 4 + headersSize;

    Writer root;
    root.U32(0x424A5342);  // "BSJB"
    root.U16(1);
    root.U16(1);
    root.U32(0);
    root.U32(static_cast<std::uint32_t>(versionLength));
    root.Bytes(Version, sizeof Version);
    root.Align(4);
    root.U16(0);
    root.U16(static_cast<std::uint16_t>(recipe.streams.size()));
    streamHeaders = root.Offset();

    Writer data;
    for (auto& name : recipe.streams) {
        auto stream = StreamData(recipe, name);
        if (name == "#~" || name == "#-")
            tables = dataOffset + data.Offset();
        // The offset must be taken before this stream is appended to `data`, while data.Offset()
        // is still its start.
        root.U32(static_cast<std::uint32_t>(dataOffset + data.Offset()));
        root.U32(static_cast<std::uint32_t>(stream.size()));
        root.Bytes(name.c_str(), name.size() + 1);
        root.Align(4);
        data.Bytes(stream.data(), stream.size());
    }
    root.Bytes(data.bytes.data(), data.bytes.size());
    return root.bytes;
}

}  // namespace

// The stores use at(), so an offset beyond the image throws std::out_of_range and never grows it.
void Put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    // Low half first: 0x424A5342 is stored as 42 53 4A 42, which reads "BSJB".
    Put16(bytes, offset, static_cast<std::uint16_t>(value));
    Put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

MetadataImageLayout BuildMetadataImage(const MetadataImageRecipe& recipe) {
    constexpr std::size_t PeOffset = 0x80;
    constexpr std::size_t FileAlignment = 0x200;
    constexpr std::uint32_t TextRva = 0x2000;
    constexpr std::uint32_t CliHeaderSize = 72;

    MetadataImageLayout layout;
    std::size_t streamHeaders = 0;
    std::size_t tables = 0;
    // Built before any header, because the section and CLI headers record its size.
    auto metadata = Metadata(recipe, streamHeaders, tables);
    const std::size_t textSize = CliHeaderSize + metadata.size();

    Writer w;
    w.Bytes("MZ", 2);
    w.PadTo(0x3C);
    w.U32(PeOffset);  // e_lfanew
    w.PadTo(PeOffset);

    layout.peSignature = w.Offset();
    w.Bytes("PE\0\0", 4);
    // Both sizes are the fixed fields plus 16 directories of 8 bytes: 96 + 128 = 224, or 112 + 128
    // = 240.
    const std::uint16_t optionalSize = recipe.pe32Plus ? 240 : 224;
    w.U16(recipe.pe32Plus ? 0x8664 : 0x014C);  // Machine
    w.U16(1);                                  // NumberOfSections
    w.U32(0);                                  // TimeDateStamp
    w.U32(0);                                  // PointerToSymbolTable
    w.U32(0);                                  // NumberOfSymbols
    w.U16(optionalSize);
    w.U16(recipe.pe32Plus ? 0x2022 : 0x2102);  // Characteristics: DLL

    layout.optionalHeader = w.Offset();
    const std::size_t directories = layout.optionalHeader + (recipe.pe32Plus ? 112 : 96);
    w.U16(recipe.pe32Plus ? 0x20B : 0x10B);
    w.PadTo(layout.optionalHeader + 32);
    w.U32(0x2000);  // SectionAlignment
    w.U32(FileAlignment);
    // The directory count is the last field before the directories, in both header forms.
    w.PadTo(directories - 4);
    w.U32(16);  // NumberOfRvaAndSizes
    layout.cliDirectory = directories + 14 * 8;
    w.PadTo(layout.cliDirectory);
    w.U32(TextRva);
    w.U32(CliHeaderSize);
    w.PadTo(layout.optionalHeader + optionalSize);

    layout.sectionHeader = w.Offset();
    w.Bytes(".text\0\0\0", 8);
    // The virtual size is the exact length, while the raw size below includes the padding that the
    // final Align adds.
    w.U32(static_cast<std::uint32_t>(textSize));  // VirtualSize
    w.U32(TextRva);
    w.U32(static_cast<std::uint32_t>(RoundUp(textSize, FileAlignment)));  // SizeOfRawData
    w.U32(FileAlignment);                                                 // PointerToRawData
    w.Zeros(12);
    w.U32(0x60000020);  // code, executable, readable
    w.PadTo(FileAlignment);

    layout.cliHeader = w.Offset();
    w.U32(CliHeaderSize);  // cb
    w.U16(2);              // runtime version 2.5
    w.U16(5);
    // The metadata directly follows the CLI header: RVA 0x2048, file offset 0x248.
    w.U32(TextRva + CliHeaderSize);  // metadata RVA
    w.U32(static_cast<std::uint32_t>(metadata.size()));
    w.U32(1);  // IL only
    w.PadTo(layout.cliHeader + CliHeaderSize);

    layout.metadata = w.Offset();
    layout.metadataSize = metadata.size();
    // Turns root-relative offsets into file offsets. With the default recipe the stream headers
    // land at 0x248 + 32 = 0x268.
    layout.streamHeaders = layout.metadata + streamHeaders;
    layout.tablesStream = layout.metadata + tables;
    w.Bytes(metadata.data(), metadata.size());
    w.Align(FileAlignment);
    layout.bytes = std::move(w.bytes);
    return layout;
}

}  // namespace platform::hotupdate
