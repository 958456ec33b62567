#include "image/Texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

namespace platform::image {
namespace {

// A 3 x 2 picture whose every pixel differs, alpha included.
Texture SmallTexture() {
    Texture texture{3, 2, {}};
    for (int i = 0; i < 6; ++i)
        texture.pixels.insert(texture.pixels.end(), {std::uint8_t(10 * i), std::uint8_t(200 - i),
                                                     std::uint8_t(7 + i), std::uint8_t(255 - 40 * i)});
    return texture;
}

void AppendBytes(void* context, void* data, int size) {
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(context);
    bytes.insert(bytes.end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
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

TEST(TextureTest, DecodesJpegToRgba) {
    // A flat grey picture survives JPEG's losses closely enough to check.
    std::vector<std::uint8_t> rgb(8 * 8 * 3, 128);
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(stbi_write_jpg_to_func(&AppendBytes, &jpeg, 8, 8, 3, rgb.data(), 90));
    auto decoded = Texture::Decode(jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 8);
    EXPECT_EQ(decoded->height, 8);
    ASSERT_EQ(decoded->pixels.size(), 8u * 8 * 4);
    EXPECT_NEAR(decoded->pixels[0], 128, 3);
    EXPECT_EQ(decoded->pixels[3], 255);
}

// A JPEG start whose Huffman table declares 300 codes, more than a table holds.
std::vector<std::uint8_t> OversizedHuffmanTable() {
    std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x41, 0x00};
    std::vector<std::uint8_t> counts(16, 0);
    counts[14] = 45;
    counts[15] = 255;
    jpeg.insert(jpeg.end(), counts.begin(), counts.end());
    jpeg.insert(jpeg.end(), 300, 0x01);
    return jpeg;
}

// The signature and header of `png`, then a data chunk that claims a gigabyte.
std::vector<std::uint8_t> ChunkLongerThanTheFile(const std::vector<std::uint8_t>& png) {
    std::vector<std::uint8_t> lying(png.begin(), png.begin() + 33);
    lying.insert(lying.end(),
                 {0x40, 0x00, 0x00, 0x00, 'I', 'D', 'A', 'T', 0x78, 0xDA, 0x00, 0x00, 0x00, 0x00});
    return lying;
}

TEST(TextureTest, BytesThatAreNoPictureDecodeToNone) {
    auto png = *SmallTexture().EncodeToPng();
    std::vector<std::uint8_t> bmp = {'B', 'M', 0x3a, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0,  0x28,
                                     0,   0,   0,    1, 0, 0, 0, 1, 0, 0, 0,    1, 0, 24, 0};
    const std::vector<std::vector<std::uint8_t>> cases = {
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'},
        std::vector<std::uint8_t>(png.begin(), png.begin() + 20),  // cut inside the header
        std::vector<std::uint8_t>(png.begin(), png.end() - 30),    // cut inside the pixel data
        bmp,                                                       // a format that is not decoded
        OversizedHuffmanTable(),
        ChunkLongerThanTheFile(png),
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_FALSE(Texture::Decode(cases[i])) << "case " << i;
}

TEST(TextureTest, PictureLargerThanAnyScreenNeedsDecodesToNone) {
    // A valid picture of 4097 x 4096: past the bound, so the decoder never allocates its pixels.
    std::vector<std::uint8_t> grey(4097u * 4096u, 90);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(stbi_write_png_to_func(&AppendBytes, &png, 4097, 4096, 1, grey.data(), 4097));
    EXPECT_FALSE(Texture::Decode(png));
}

TEST(TextureTest, InconsistentTextureDoesNotEncode) {
    auto shortPixels = SmallTexture();
    shortPixels.pixels.pop_back();
    const std::vector<Texture> cases = {Texture{}, Texture{0, 2, {}}, Texture{-1, 1, {0, 0, 0, 0}},
                                        shortPixels};
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_FALSE(cases[i].EncodeToPng()) << "case " << i;
}

}  // namespace
}  // namespace platform::image
