#include "image/Texture.h"

#include <climits>
#include <cstddef>
#include <memory>

// Only the two formats pictures come in: fewer decoders for bytes from the network.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace platform::image {

namespace {

constexpr int Channels = 4;
// Pictures come from the network: a header may claim any size, so the decoder
// is not asked for more than a screen-sized picture needs by far (64 MB).
constexpr long long MaxPixels = 4096LL * 4096LL;

void AppendBytes(void* context, void* data, int size) {
    auto& png = *static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<const std::uint8_t*>(data);
    png.insert(png.end(), bytes, bytes + size);
}

}  // namespace

std::optional<Texture> Texture::Decode(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    int width = 0;
    int height = 0;
    int channelsInFile = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channelsInFile) ||
        static_cast<long long>(width) * height > MaxPixels)
        return std::nullopt;
    std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channelsInFile, Channels),
        &stbi_image_free);
    if (!decoded || width <= 0 || height <= 0) return std::nullopt;
    auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * Channels;
    return Texture{width, height, std::vector<std::uint8_t>(decoded.get(), decoded.get() + size)};
}

std::optional<std::vector<std::uint8_t>> Texture::EncodeToPng() const {
    if (width <= 0 || height <= 0 || width > INT_MAX / Channels) return std::nullopt;
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * Channels)
        return std::nullopt;
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(&AppendBytes, &png, width, height, Channels, pixels.data(), width * Channels))
        return std::nullopt;
    return png;
}

}  // namespace platform::image
