#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::image {

// A decoded picture: `width` x `height` pixels of 8-bit red, green, blue and
// alpha, rows from the top. A plain value; any thread.
struct Texture {
    int width = 0;
    int height = 0;
    // width * height * 4 bytes.
    std::vector<std::uint8_t> pixels;

    // Decodes PNG or JPEG file bytes; none for anything else, for damaged or
    // truncated pictures and for pictures too large to hold. Never throws but
    // for memory.
    static std::optional<Texture> Decode(std::span<const std::uint8_t> bytes);

    // The texture as PNG file bytes; none when it is empty or its pixels do
    // not match its size. Never throws but for memory.
    std::optional<std::vector<std::uint8_t>> EncodeToPng() const;

    bool operator==(const Texture&) const = default;
};

}  // namespace platform::image
