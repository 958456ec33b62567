#include "PictureWriter.h"

#include <spng.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>

namespace picture_writer {

namespace {

std::uint32_t ReadBigEndian(const Bytes& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

}  // namespace

Bytes Jpeg(int width, int height, int components, std::uint8_t value, bool progressive) {
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = JDIMENSION(width);
    encoder.image_height = JDIMENSION(height);
    encoder.input_components = components;
    encoder.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    std::vector<std::uint8_t> row(std::size_t(width) * components, value);
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    Bytes jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&encoder);
    std::free(buffer);
    return jpeg;
}

Bytes GreyPng(int width, int height, std::uint8_t value, PngOptions options) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(SPNG_CTX_ENCODER),
                                                                &spng_ctx_free);
    spng_ctx* png = context.get();
    spng_ihdr header{std::uint32_t(width), std::uint32_t(height), 8, SPNG_COLOR_TYPE_GRAYSCALE, 0, 0, 0};
    std::string text(options.textBytes, 'x');
    spng_text chunk{};
    std::strcpy(chunk.keyword, "Comment");
    chunk.type = options.compressedText ? SPNG_ZTXT : SPNG_TEXT;
    chunk.length = text.size();
    chunk.text = text.data();
    std::vector<std::uint8_t> pixels(std::size_t(width) * height, value);
    spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, options.compressionLevel);
    spng_set_ihdr(png, &header);
    if (options.textBytes)
        spng_set_text(png, &chunk, 1);
    if (spng_encode_image(png, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
        throw std::runtime_error("test PNG not encoded");
    std::size_t length = 0;
    int error = 0;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> file(
        static_cast<std::uint8_t*>(spng_get_png_buffer(png, &length, &error)), &std::free);
    return Bytes(file.get(), file.get() + length);
}

std::size_t ChunkData(const Bytes& png, const char* type) {
    for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + ReadBigEndian(png, at))
        if (std::memcmp(png.data() + at + 4, type, 4) == 0)
            return at + 8;
    throw std::runtime_error(std::string("no chunk ") + type);
}

void FixChunkCrc(Bytes& png, std::size_t data) {
    const std::uint32_t length = ReadBigEndian(png, data - 8);
    const auto crc = std::uint32_t(crc32(0, png.data() + data - 4, length + 4));
    for (int i = 0; i < 4; ++i)
        png[data + length + i] = std::uint8_t(crc >> (24 - 8 * i));
}

}  // namespace picture_writer
