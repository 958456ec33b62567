#include "hotupdate/MetadataImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/MetadataImageBuilder.h"

namespace platform::hotupdate {

namespace {

LoadImageErrorCode Code(std::span<const std::uint8_t> bytes) {
    return ReadMetadataImage(bytes).code;
}

TEST(MetadataImageTest, ReadsTheModuleNameAndMvidOfAGeneratedImage) {
    MetadataImageRecipe narrow;
    MetadataImageRecipe plus;
    plus.pe32Plus = true;
    plus.moduleName = "System.Core.dll";
    MetadataImageRecipe wide;
    wide.wideHeapIndexes = true;
    wide.mvid.fill(0xA5);
    for (const auto& recipe : {narrow, plus, wide}) {
        auto result = ReadMetadataImage(BuildMetadataImage(recipe).bytes);
        EXPECT_EQ(ToString(result.code), "OK");
        EXPECT_EQ(result.image.moduleName, recipe.moduleName);
        EXPECT_EQ(result.image.mvid, recipe.mvid);
    }
}

struct Corruption {
    const char* name;
    std::function<void(MetadataImageRecipe&)> recipe;
    std::function<void(MetadataImageLayout&)> bytes;
    LoadImageErrorCode code;
};

TEST(MetadataImageTest, ACorruptedImageGivesItsCode) {
    using enum LoadImageErrorCode;
    auto streams = [](std::vector<std::string> names) {
        return [names](MetadataImageRecipe& recipe) { recipe.streams = names; };
    };
    // Stores `value` (`width` bytes) at a layout offset plus `offset`.
    auto at = [](std::size_t MetadataImageLayout::*field, std::ptrdiff_t offset, std::uint32_t value,
                 int width = 4) {
        return [=](MetadataImageLayout& image) {
            auto position = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(image.*field) + offset);
            if (width == 1)
                image.bytes.at(position) = static_cast<std::uint8_t>(value);
            else if (width == 2)
                Put16(image.bytes, position, static_cast<std::uint16_t>(value));
            else
                Put32(image.bytes, position, value);
        };
    };
    using L = MetadataImageLayout;
    const std::ptrdiff_t coff = 4;            // from the PE signature
    const std::ptrdiff_t moduleRow = 24 + 4;  // in the table stream
    const Corruption cases[] = {
        {"bad MZ", nullptr, [](L& image) { image.bytes[0] = 'X'; }, UNKNOWN_IMAGE_FORMAT},
        {"only MZ", nullptr, [](L& image) { image.bytes.resize(2); }, BAD_IMAGE},
        {"e_lfanew past the end", nullptr, [](L& image) { Put32(image.bytes, 0x3C, image.bytes.size() - 8); },
         BAD_IMAGE},
        {"e_lfanew wraps", nullptr, [](L& image) { Put32(image.bytes, 0x3C, 0xFFFFFFF0); }, BAD_IMAGE},
        {"no PE signature", nullptr, [](L& image) { image.bytes[image.peSignature + 1] = 'X'; },
         UNKNOWN_IMAGE_FORMAT},
        {"unknown optional header magic", nullptr, at(&L::optionalHeader, 0, 0x107, 2), BAD_IMAGE},
        {"optional header too small for its directories", nullptr, at(&L::peSignature, coff + 16, 100, 2),
         BAD_IMAGE},
        {"optional header past the end", nullptr, at(&L::peSignature, coff + 16, 0xFFFF, 2), BAD_IMAGE},
        {"too many directories", nullptr, at(&L::cliDirectory, -4 - 14 * 8, 0xFFFFFFFF), BAD_IMAGE},
        {"no CLI directory", nullptr, at(&L::cliDirectory, -4 - 14 * 8, 14), UNKNOWN_IMAGE_FORMAT},
        {"empty CLI directory", nullptr,
         [](L& image) {
             Put32(image.bytes, image.cliDirectory, 0);
             Put32(image.bytes, image.cliDirectory + 4, 0);
         },
         UNKNOWN_IMAGE_FORMAT},
        {"CLI directory in no section", nullptr, at(&L::cliDirectory, 0, 0x9000), BAD_IMAGE},
        {"CLI directory past the section's data", nullptr, at(&L::cliDirectory, 0, 0x2000 + 0x200 - 8),
         BAD_IMAGE},
        {"CLI directory too small", nullptr, at(&L::cliDirectory, 4, 71), BAD_IMAGE},
        {"section data past the end", nullptr, at(&L::sectionHeader, 20, 0xFFFFFE00), BAD_IMAGE},
        {"section table past the end", nullptr, at(&L::peSignature, coff + 2, 0xFFFF, 2), BAD_IMAGE},
        {"no sections", nullptr, at(&L::peSignature, coff + 2, 0, 2), BAD_IMAGE},
        {"CLI header cb", nullptr, at(&L::cliHeader, 0, 80), BAD_IMAGE},
        {"empty metadata", nullptr, at(&L::cliHeader, 12, 0), BAD_IMAGE},
        {"metadata past the section", nullptr, at(&L::cliHeader, 12, 0x10000), BAD_IMAGE},
        {"metadata in no section", nullptr, at(&L::cliHeader, 8, 0x100), BAD_IMAGE},
        {"bad BSJB", nullptr, at(&L::metadata, 0, 0x424A5343), BAD_IMAGE},
        {"metadata root version 2.1", nullptr, at(&L::metadata, 4, 2, 2), UNSUPPORT_FORMAT_VERSION},
        {"version length not a multiple of 4", nullptr, at(&L::metadata, 12, 13), BAD_IMAGE},
        {"version length zero", nullptr, at(&L::metadata, 12, 0), BAD_IMAGE},
        {"version length too long", nullptr, at(&L::metadata, 12, 260), BAD_IMAGE},
        {"version without NUL", nullptr,
         [](L& image) {
             for (std::size_t i = 0; i < 12; ++i)
                 image.bytes[image.metadata + 16 + i] = 'v';
         },
         BAD_IMAGE},
        {"more stream headers than there are", nullptr, at(&L::streamHeaders, -2, 200, 2), BAD_IMAGE},
        {"stream past the metadata", nullptr, at(&L::streamHeaders, 4, 0xFFFFFFFF), BAD_IMAGE},
        {"stream starts past the metadata", nullptr, at(&L::streamHeaders, 0, 0x7FFFFFFF), BAD_IMAGE},
        {"stream name without NUL", nullptr,
         [](L& image) {
             for (std::size_t i = 0; i < 40; ++i)
                 image.bytes[image.streamHeaders + 8 + i] = '#';
         },
         BAD_IMAGE},
        {"unknown stream", streams({"#~", "#Strings", "#US", "#GUID", "#Blob", "#Pdb"}), nullptr, BAD_IMAGE},
        {"stream twice", streams({"#~", "#Strings", "#GUID", "#Strings"}), nullptr, BAD_IMAGE},
        {"missing #~", streams({"#Strings", "#US", "#GUID", "#Blob"}), nullptr, BAD_IMAGE},
        {"uncompressed tables", streams({"#-", "#Strings", "#US", "#GUID", "#Blob"}), nullptr,
         UNMATCH_FORMAT_VARIANT},
        {"missing #GUID", streams({"#~", "#Strings", "#US", "#Blob"}), nullptr, BAD_IMAGE},
        {"missing #Strings", streams({"#~", "#US", "#GUID", "#Blob"}), nullptr, BAD_IMAGE},
        {"no streams", streams({}), nullptr, BAD_IMAGE},
        {"tables version 1.0", nullptr, at(&L::tablesStream, 4, 1, 1), UNSUPPORT_FORMAT_VERSION},
        {"no Module table", nullptr, at(&L::tablesStream, 8, 0), BAD_IMAGE},
        {"two Module rows", nullptr, at(&L::tablesStream, 24, 2), BAD_IMAGE},
        {"module name past #Strings", nullptr, at(&L::tablesStream, moduleRow + 2, 0x4000, 2), BAD_IMAGE},
        {"empty module name", nullptr, at(&L::tablesStream, moduleRow + 2, 0, 2), BAD_IMAGE},
        {"no MVID", nullptr, at(&L::tablesStream, moduleRow + 4, 0, 2), BAD_IMAGE},
        {"MVID past #GUID", nullptr, at(&L::tablesStream, moduleRow + 4, 2, 2), BAD_IMAGE},
        {"Module row past the stream", nullptr, at(&L::tablesStream, 8, 0xFFFFFFFF), BAD_IMAGE},
    };
    for (const auto& c : cases) {
        MetadataImageRecipe recipe;
        if (c.recipe)
            c.recipe(recipe);
        auto image = BuildMetadataImage(recipe);
        if (c.bytes)
            c.bytes(image);
        EXPECT_EQ(ToString(Code(image.bytes)), ToString(c.code)) << c.name;
    }
}

TEST(MetadataImageTest, EveryImageCutShortInsideItsMetadataIsBad) {
    auto image = BuildMetadataImage();
    std::span<const std::uint8_t> bytes = image.bytes;
    for (std::size_t size = 0; size < image.metadata + image.metadataSize; ++size)
        ASSERT_NE(Code(bytes.first(size)), LoadImageErrorCode::OK) << size;
    EXPECT_EQ(Code(bytes.first(image.metadata + image.metadataSize)), LoadImageErrorCode::OK);
}

// The reader over random damage: always a named code (and, under the address
// sanitizer, no read outside the bytes).
TEST(MetadataImageTest, RandomlyDamagedImagesGiveANamedCode) {
    const std::vector<std::vector<std::uint8_t>> originals = {
        BuildMetadataImage().bytes,
        BuildMetadataImage({.pe32Plus = true, .wideHeapIndexes = true}).bytes,
    };
    std::mt19937 random(20240611);
    for (int round = 0; round < 20000; ++round) {
        auto bytes = originals[round % originals.size()];
        int damages = 1 + static_cast<int>(random() % 4);
        for (int d = 0; d < damages && !bytes.empty(); ++d) {
            std::size_t offset = random() % bytes.size();
            switch (random() % 4) {
                case 0:
                    bytes[offset] = static_cast<std::uint8_t>(random());
                    break;
                case 1:
                    bytes[offset] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                    break;
                case 2: {
                    static constexpr std::uint32_t Values[] = {0,          1,          0x7FFFFFFF,
                                                               0x80000000, 0xFFFFFFFF, 0xFFFF};
                    if (offset + 4 <= bytes.size())
                        Put32(bytes, offset, Values[random() % std::size(Values)]);
                    break;
                }
                default:
                    bytes.resize(offset);
                    break;
            }
        }
        auto result = ReadMetadataImage(bytes);
        ASSERT_FALSE(ToString(result.code).starts_with("UNKNOWN(")) << round;
        if (result.code == LoadImageErrorCode::OK) {
            ASSERT_FALSE(result.image.moduleName.empty()) << round;
        }
    }
}

}  // namespace

}  // namespace platform::hotupdate
