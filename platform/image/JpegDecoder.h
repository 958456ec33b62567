#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "image/Texture.h"

namespace platform::image {

// JPEG files to textures. Any thread; never throws but for memory.
class JpegDecoder {
public:
    JpegDecoder() = delete;

    // Decodes a whole Huffman-coded JPEG file (baseline, extended or
    // progressive) to 8-bit RGBA, alpha opaque. None for a damaged or truncated
    // file (every corrupt-data warning of the decoder refuses it), for
    // arithmetic coding, for a side larger than Texture::MaxSide, and for a
    // file whose coded data are too few to hold the picture it claims: such a
    // file is refused before the decoder allocates for the picture.
    static std::optional<Texture> Decode(std::span<const std::uint8_t> bytes);
};

}  // namespace platform::image
