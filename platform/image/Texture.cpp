#include "image/Texture.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iterator>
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

bool IsPng(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= sizeof Signature &&
           std::equal(std::begin(Signature), std::end(Signature), bytes.begin());
}

// The PNG decoder makes room for a chunk's declared length before it reads the
// chunk, so a few bytes can ask it for gigabytes: refuse a picture whose chunks
// claim more bytes than the file holds.
bool PngChunksFit(std::span<const std::uint8_t> bytes) {
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::size_t length = (std::size_t(bytes[at]) << 24) | (std::size_t(bytes[at + 1]) << 16) |
                                   (std::size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        if (length > bytes.size() - at - 12)
            return false;
        if (std::equal(bytes.begin() + at + 4, bytes.begin() + at + 8, "IEND"))
            return true;
        at += 12 + length;
    }
    return true;
}

// The JPEG decoder writes one entry per Huffman code into a table of 257 and does
// not check a table that declares more codes than that: refuse such pictures
// before it sees them. Finds the markers the way the decoder does (fill bytes
// and bytes between segments skipped, a Huffman segment read as the decoder
// reads it, a scan's coded data up to the next 0xFF that is not a stuffed or restart
// byte) and checks every table of every DHT segment.
bool JpegHuffmanTablesFit(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at + 1 < bytes.size()) {
        if (bytes[at] != 0xFF || bytes[at + 1] == 0xFF) {
            ++at;
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xD8 || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || at + 4 > bytes.size())
            return true;
        const std::size_t length = (std::size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        if (length < 2)
            return true;
        if (marker == 0xC4) {
            // The decoder reads each table whole, past the segment's declared end if need be (zeros past
            // the end of the file), until the declared length is used up.
            long remaining = long(length) - 2;
            at += 4;
            while (remaining > 0) {
                std::size_t codes = 0;
                for (std::size_t i = at + 1; i <= at + 16 && i < bytes.size(); ++i)
                    codes += bytes[i];
                if (codes > 256)
                    return false;
                at += 17 + codes;
                remaining -= long(17 + codes);
            }
            continue;
        }
        at = std::min(at + 2 + length, bytes.size());
        if (marker == 0xDA)
            while (at + 1 < bytes.size() && !(bytes[at] == 0xFF && bytes[at + 1] != 0x00 &&
                                              (bytes[at + 1] < 0xD0 || bytes[at + 1] > 0xD7)))
                ++at;
    }
    return true;
}

}  // namespace

std::optional<Texture> Texture::Decode(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    int width = 0;
    int height = 0;
    int channelsInFile = 0;
    if (IsPng(bytes) ? !PngChunksFit(bytes) : !JpegHuffmanTablesFit(bytes))
        return std::nullopt;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                               &channelsInFile) ||
        static_cast<long long>(width) * height > MaxPixels)
        return std::nullopt;
    std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channelsInFile,
                              Channels),
        &stbi_image_free);
    if (!decoded || width <= 0 || height <= 0)
        return std::nullopt;
    auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * Channels;
    return Texture{width, height, std::vector<std::uint8_t>(decoded.get(), decoded.get() + size)};
}

std::optional<std::vector<std::uint8_t>> Texture::EncodeToPng() const {
    if (width <= 0 || height <= 0 || width > INT_MAX / Channels)
        return std::nullopt;
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * Channels)
        return std::nullopt;
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(&AppendBytes, &png, width, height, Channels, pixels.data(), width * Channels))
        return std::nullopt;
    return png;
}

}  // namespace platform::image
