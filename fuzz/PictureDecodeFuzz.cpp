// Pictures come from the content server: decoding any bytes gives a picture or
// none, never a crash or a read outside the bytes.
#include <cstddef>
#include <cstdint>

#include "image/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto texture = platform::image::Texture::Decode({data, size}))
        texture->EncodeToPng();
    return 0;
}
