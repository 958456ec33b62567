#include "image/PngCodec.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace platform::image {

namespace {

// Text, colour profiles and other ancillary chunks are kept by the decoder
// (inflated, for the compressed ones) though no picture needs them: a few
// bytes must not make it hold more than this, in one chunk or in all.
constexpr std::size_t MaxAncillaryBytes = 4u << 20;
// zlib's fastest level: the cached file is read once per launch, and a picture of the largest size takes
// many seconds at the default level for a few percent less.
constexpr int FastestCompression = 1;

using Context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

Context NewContext(int flags) {
    return Context(spng_ctx_new(flags), &spng_ctx_free);
}

bool HasValidSize(const Texture& texture) {
    return texture.width > 0 && texture.height > 0 && texture.width <= Texture::MaxSide &&
           texture.height <= Texture::MaxSide &&
           texture.pixels.size() == std::size_t(texture.width) * std::size_t(texture.height) * 4;
}

}  // namespace

std::optional<Texture> PngCodec::Decode(std::span<const std::uint8_t> bytes) {
    auto context = NewContext(0);
    spng_ctx* png = context.get();
    // Ancillary chunks with a bad checksum are refused too, not skipped: the file is damaged.
    if (!png || spng_set_crc_action(png, SPNG_CRC_ERROR, SPNG_CRC_ERROR) ||
        spng_set_image_limits(png, Texture::MaxSide, Texture::MaxSide) ||
        spng_set_chunk_limits(png, MaxAncillaryBytes, MaxAncillaryBytes) ||
        spng_set_png_buffer(png, bytes.data(), bytes.size()))
        return std::nullopt;
    spng_ihdr header{};
    std::size_t size = 0;
    if (spng_get_ihdr(png, &header) || spng_decoded_image_size(png, SPNG_FMT_RGBA8, &size))
        return std::nullopt;
    Texture texture{int(header.width), int(header.height), std::vector<std::uint8_t>(size)};
    // The chunks after the image are read through IEND, so a file cut after its pixel data is refused too.
    if (spng_decode_image(png, texture.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) ||
        spng_decode_chunks(png))
        return std::nullopt;
    return texture;
}

std::optional<std::vector<std::uint8_t>> PngCodec::Encode(const Texture& texture) {
    if (!HasValidSize(texture))
        return std::nullopt;
    auto context = NewContext(SPNG_CTX_ENCODER);
    spng_ctx* png = context.get();
    spng_ihdr header{std::uint32_t(texture.width),
                     std::uint32_t(texture.height),
                     8,
                     SPNG_COLOR_TYPE_TRUECOLOR_ALPHA,
                     0,
                     0,
                     0};
    if (!png || spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1) ||
        spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, FastestCompression) || spng_set_ihdr(png, &header) ||
        spng_encode_image(png, texture.pixels.data(), texture.pixels.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE))
        return std::nullopt;
    std::size_t length = 0;
    int error = 0;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> file(
        static_cast<std::uint8_t*>(spng_get_png_buffer(png, &length, &error)), &std::free);
    if (!file || error)
        return std::nullopt;
    return std::vector<std::uint8_t>(file.get(), file.get() + length);
}

}  // namespace platform::image
