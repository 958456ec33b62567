#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/Texture.h"

namespace platform::image {

// PNG files to and from textures. Any thread; never throws but for memory.
class PngCodec {
public:
    PngCodec() = delete;

    // Decodes a whole PNG file to 8-bit RGBA (transparency chunks applied, no
    // gamma correction). None when a checksum (chunk CRC or zlib Adler-32) does
    // not match, the file is damaged or ends before its IEND chunk, a side is
    // larger than Texture::MaxSide, or its ancillary chunks exceed the chunk
    // limits.
    static std::optional<Texture> Decode(std::span<const std::uint8_t> bytes);

    // The texture as a PNG file (8-bit RGBA); none when it is empty, larger
    // than Texture::MaxSide or its pixels do not match its size.
    static std::optional<std::vector<std::uint8_t>> Encode(const Texture& texture);
};

}  // namespace platform::image
