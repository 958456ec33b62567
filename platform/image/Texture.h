#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::image {

// A decoded picture: `width` x `height` pixels of 8-bit red, green, blue and
// alpha, rows from the top. A plain value; any thread.
struct Texture {
    // Pictures come from the network: no side may be longer than a screen needs by far (64 MB of pixels).
    static constexpr int MaxSide = 4096;
    // Room for any sensible file of a picture Decode takes (16-bit RGBA at MaxSide x MaxSide stored without
    // compression, with its chunks around it), so that a download can be refused before it fills memory.
    static constexpr std::uint64_t MaxFileBytes =
        std::uint64_t{MaxSide} * MaxSide * 8 + (std::uint64_t{16} << 20);

    int width = 0;
    int height = 0;
    // width * height * 4 bytes.
    std::vector<std::uint8_t> pixels;

    // Decodes PNG or JPEG file bytes (told apart by their first bytes; see
    // PngCodec and JpegDecoder); none for anything else, for damaged or
    // truncated pictures, and for pictures with a side longer than MaxSide.
    // Nothing is allocated for the pixels of a picture that is too large. Never
    // throws but for memory.
    static std::optional<Texture> Decode(std::span<const std::uint8_t> bytes);

    // The texture as PNG file bytes; none when it is empty, has a side longer
    // than MaxSide or its pixels do not match its size. Never throws but for
    // memory.
    std::optional<std::vector<std::uint8_t>> EncodeToPng() const;

    bool operator==(const Texture&) const = default;
};

}  // namespace platform::image
