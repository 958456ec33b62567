#include "image/Texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "PictureWriter.h"

namespace platform::image {
namespace {

using picture_writer::Bytes;

// A 3 x 2 picture whose every pixel differs, alpha included.
Texture SmallTexture() {
    Texture texture{3, 2, {}};
    for (int i = 0; i < 6; ++i)
        texture.pixels.insert(texture.pixels.end(), {std::uint8_t(10 * i), std::uint8_t(200 - i),
                                                     std::uint8_t(7 + i), std::uint8_t(255 - 40 * i)});
    return texture;
}

TEST(TextureTest, PngRoundTripKeepsEveryPixel) {
    auto texture = SmallTexture();
    auto png = texture.EncodeToPng();
    ASSERT_TRUE(png);
    EXPECT_EQ(std::string(png->begin(), png->begin() + 4), "\x89PNG");
    auto decoded = Texture::Decode(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, texture);
}

TEST(TextureTest, DecodesGreyPngToOpaqueRgba) {
    auto decoded = Texture::Decode(picture_writer::GreyPng(5, 4, 77));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 5);
    EXPECT_EQ(decoded->height, 4);
    ASSERT_EQ(decoded->pixels.size(), 5u * 4 * 4);
    EXPECT_EQ(std::vector<std::uint8_t>(decoded->pixels.begin(), decoded->pixels.begin() + 4),
              (std::vector<std::uint8_t>{77, 77, 77, 255}));
}

struct JpegCase {
    const char* name;
    int width;
    int height;
    int components;
    bool progressive;
};

void PrintTo(const JpegCase& c, std::ostream* out) {
    *out << c.name;
}

class TextureJpegTest : public ::testing::TestWithParam<JpegCase> {};

TEST_P(TextureJpegTest, DecodesToOpaqueRgba) {
    const auto& c = GetParam();
    auto decoded = Texture::Decode(picture_writer::Jpeg(c.width, c.height, c.components, 128, c.progressive));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    ASSERT_EQ(decoded->pixels.size(), std::size_t(c.width) * c.height * 4);
    // A flat grey survives JPEG's losses closely enough to check.
    EXPECT_NEAR(decoded->pixels[0], 128, 3);
    EXPECT_NEAR(decoded->pixels[2], 128, 3);
    EXPECT_EQ(decoded->pixels[3], 255);
}

INSTANTIATE_TEST_SUITE_P(
    Jpegs, TextureJpegTest,
    ::testing::Values(JpegCase{"BaselineColour", 8, 8, 3, false}, JpegCase{"BaselineGrey", 13, 7, 1, false},
                      JpegCase{"ProgressiveColour", 40, 24, 3, true},
                      // Flat grey in progressive mode codes about one bit per block: the fewest
                      // coded bytes a picture of this size can have, which must still decode.
                      JpegCase{"ProgressiveFlatGreyAtTheFullWidth", 4096, 256, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// PNG signature and header of `png`, then a data chunk that claims a gigabyte.
Bytes ChunkLongerThanTheFile(const Bytes& png) {
    Bytes lying(png.begin(), png.begin() + 33);
    lying.insert(lying.end(),
                 {0x40, 0x00, 0x00, 0x00, 'I', 'D', 'A', 'T', 0x78, 0xDA, 0x00, 0x00, 0x00, 0x00});
    return lying;
}

// One byte of the first IDAT chunk's data flipped, its CRC left as it was.
Bytes FlippedPixelByte(Bytes png) {
    png[picture_writer::ChunkData(png, "IDAT") + 10] ^= 0x01;
    return png;
}

// One pixel byte of an uncompressed PNG flipped and the chunk's CRC made right again: only the zlib
// stream's Adler-32 checksum still tells.
Bytes FlippedStoredPixelWithItsCrcFixed() {
    auto png = picture_writer::GreyPng(16, 16, 50, {.compressionLevel = 0});
    const auto data = picture_writer::ChunkData(png, "IDAT");
    png[data + 20] ^= 0x01;
    picture_writer::FixChunkCrc(png, data);
    return png;
}

// A JPEG start whose Huffman table declares 300 codes, more than a table holds.
Bytes OversizedHuffmanTable() {
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x41, 0x00};
    Bytes counts(16, 0);
    counts[14] = 45;
    counts[15] = 255;
    jpeg.insert(jpeg.end(), counts.begin(), counts.end());
    jpeg.insert(jpeg.end(), 300, 0x01);
    return jpeg;
}

// Complete headers of a progressive JPEG of 4096 x 4096 and no coded data at all: the decoder would make
// room for the whole picture before finding that nothing follows.
Bytes ProgressiveHeadersClaiming4096x4096() {
    return {0xFF, 0xD8,                                                                    // start
            0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x10, 0x00, 0x10, 0x00, 0x01, 0x01, 0x11, 0x00,  // frame
            0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00};                   // first scan
}

Bytes Cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

struct RefusedCase {
    const char* name;
    std::function<Bytes()> bytes;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class TextureRefusesTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TextureRefusesTest, DecodesToNone) {
    EXPECT_FALSE(Texture::Decode(GetParam().bytes()));
}

Bytes SmallPng() {
    return *SmallTexture().EncodeToPng();
}

Bytes Bmp() {
    return {'B', 'M', 0x3a, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0,  0x28,
            0,   0,   0,    1, 0, 0, 0, 1, 0, 0, 0,    1, 0, 24, 0};
}

INSTANTIATE_TEST_SUITE_P(
    DamagedOrOtherBytes, TextureRefusesTest,
    ::testing::Values(
        RefusedCase{"Empty", [] { return Bytes{}; }},
        RefusedCase{"NoPicture", [] { return Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}; }},
        RefusedCase{"OtherFormat", &Bmp},
        RefusedCase{"PngCutInsideTheHeader", [] { return Cut(SmallPng(), 20); }},
        RefusedCase{"PngCutInsideThePixelData", [] { return Cut(SmallPng(), SmallPng().size() - 30); }},
        RefusedCase{"PngCutBeforeItsEnd", [] { return Cut(SmallPng(), SmallPng().size() - 12); }},
        RefusedCase{"PngChunkLongerThanTheFile", [] { return ChunkLongerThanTheFile(SmallPng()); }},
        RefusedCase{"PngWithAFlippedPixelByte", [] { return FlippedPixelByte(SmallPng()); }},
        RefusedCase{"PngWithAFlippedPixelByteAndItsCrcFixed", &FlippedStoredPixelWithItsCrcFixed},
        RefusedCase{"PngWithATextChunkPastTheChunkLimit",
                    [] { return picture_writer::GreyPng(2, 2, 1, {.textBytes = 5u << 20}); }},
        RefusedCase{
            "PngWithACompressedTextThatInflatesPastTheChunkLimit",
            [] { return picture_writer::GreyPng(2, 2, 1, {.textBytes = 5u << 20, .compressedText = true}); }},
        RefusedCase{"JpegWithAnOversizedHuffmanTable", &OversizedHuffmanTable},
        RefusedCase{"JpegCutInHalf",
                    [] {
                        auto jpeg = picture_writer::Jpeg(64, 64, 3, 90, false);
                        return Cut(jpeg, jpeg.size() / 2);
                    }},
        RefusedCase{"ProgressiveJpegCutInHalf",
                    [] {
                        auto jpeg = picture_writer::Jpeg(64, 64, 3, 90, true);
                        return Cut(jpeg, jpeg.size() / 2);
                    }},
        RefusedCase{"ProgressiveJpegHeadersClaiming4096x4096WithoutData",
                    &ProgressiveHeadersClaiming4096x4096}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    LargerThanTheLimit, TextureRefusesTest,
    ::testing::Values(RefusedCase{"PngTooWide", [] { return picture_writer::GreyPng(4097, 1, 9); }},
                      RefusedCase{"PngTooHigh", [] { return picture_writer::GreyPng(1, 4097, 9); }},
                      RefusedCase{"JpegTooWide", [] { return picture_writer::Jpeg(4097, 8, 1, 9, false); }},
                      RefusedCase{"JpegTooHigh", [] { return picture_writer::Jpeg(8, 4097, 1, 9, false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextureTest, PicturesAtTheLimitDecode) {
    for (const auto& bytes :
         {picture_writer::GreyPng(Texture::MaxSide, 1, 9), picture_writer::GreyPng(1, Texture::MaxSide, 9),
          picture_writer::Jpeg(Texture::MaxSide, 8, 1, 9, false)})
        EXPECT_TRUE(Texture::Decode(bytes));
}

TEST(TextureTest, InconsistentTextureDoesNotEncode) {
    auto shortPixels = SmallTexture();
    shortPixels.pixels.pop_back();
    const std::vector<Texture> cases = {
        Texture{}, Texture{0, 2, {}}, Texture{-1, 1, {0, 0, 0, 0}}, shortPixels,
        Texture{Texture::MaxSide + 1, 1, std::vector<std::uint8_t>((Texture::MaxSide + 1) * 4, 0)}};
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_FALSE(cases[i].EncodeToPng()) << "case " << i;
}

}  // namespace
}  // namespace platform::image
