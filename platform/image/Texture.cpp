#include "image/Texture.h"

#include <algorithm>
#include <iterator>

#include "image/JpegDecoder.h"
#include "image/PngCodec.h"

namespace platform::image {

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

}  // namespace

std::optional<Texture> Texture::Decode(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t PngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr std::uint8_t JpegStart[] = {0xFF, 0xD8, 0xFF};
    if (StartsWith(bytes, PngSignature))
        return PngCodec::Decode(bytes);
    if (StartsWith(bytes, JpegStart))
        return JpegDecoder::Decode(bytes);
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> Texture::EncodeToPng() const {
    return PngCodec::Encode(*this);
}

}  // namespace platform::image
