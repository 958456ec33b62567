#include "image/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <limits>

#include <jpeglib.h>

namespace platform::image {

namespace {

// The decoder reports errors by calling error_exit, which must not return:
// it jumps back to Decode, which then destroys the decoder.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void Fail(j_common_ptr decoder) {
    std::longjmp(reinterpret_cast<ErrorManager*>(decoder->err)->jump, 1);
}

// A warning (level -1) is the decoder's report of damaged data (a cut file, a bad Huffman code): the picture
// it would give is partly made up, so it is refused. Trace messages are dropped.
void OnMessage(j_common_ptr decoder, int level) {
    if (level < 0)
        Fail(decoder);
}

// Every block of the first scan's components takes at least one bit (a DC code) in a Huffman-coded scan
// that starts the picture, as a progressive picture's first scan must. The decoder allocates for the whole
// picture before it reads any coded data, so a few bytes claiming 4096 x 4096 are refused here instead.
bool CodedDataCanHoldThePicture(const jpeg_decompress_struct& decoder) {
    if (decoder.progressive_mode && decoder.Ss != 0)
        return false;
    std::size_t fewestBlocks = std::numeric_limits<std::size_t>::max();
    for (int i = 0; i < decoder.comps_in_scan; ++i) {
        const jpeg_component_info& component = *decoder.cur_comp_info[i];
        const std::size_t blocks = std::size_t(component.downsampled_width + DCTSIZE - 1) / DCTSIZE *
                                   (std::size_t(component.downsampled_height + DCTSIZE - 1) / DCTSIZE);
        fewestBlocks = std::min(fewestBlocks, blocks);
    }
    return decoder.comps_in_scan > 0 && decoder.src->bytes_in_buffer >= (fewestBlocks + 7) / 8;
}

bool FitsTheLimits(const jpeg_decompress_struct& decoder) {
    return !decoder.arith_code && decoder.image_width <= unsigned(Texture::MaxSide) &&
           decoder.image_height <= unsigned(Texture::MaxSide) && CodedDataCanHoldThePicture(decoder);
}

// Decodes into `texture`, which lives outside this frame: nothing here that the jump skips needs destroying.
bool DecodeInto(std::span<const std::uint8_t> bytes, Texture& texture) {
    // Zeroed, so that destroying it is safe before it was created.
    jpeg_decompress_struct decoder{};
    ErrorManager errors;
    decoder.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = &Fail;
    errors.base.emit_message = &OnMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&decoder, TRUE);
    if (!FitsTheLimits(decoder)) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    decoder.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&decoder);
    texture.width = int(decoder.output_width);
    texture.height = int(decoder.output_height);
    const std::size_t stride = std::size_t(decoder.output_width) * 4;
    try {
        texture.pixels.resize(stride * decoder.output_height);
    } catch (...) {
        jpeg_destroy_decompress(&decoder);
        throw;
    }
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = texture.pixels.data() + stride * decoder.output_scanline;
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return true;
}

}  // namespace

std::optional<Texture> JpegDecoder::Decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > std::numeric_limits<unsigned long>::max())
        return std::nullopt;
    Texture texture;
    if (!DecodeInto(bytes, texture))
        return std::nullopt;
    return texture;
}

}  // namespace platform::image
