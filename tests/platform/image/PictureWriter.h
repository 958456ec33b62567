#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Picture files for the picture tests, written with the libraries themselves so that sizes, options and
// damage the decoder refuses can be chosen freely.
namespace picture_writer {

using Bytes = std::vector<std::uint8_t>;

// A JPEG of one flat grey (`components` 1) or colour (3) value, at quality 90.
Bytes Jpeg(int width, int height, int components, std::uint8_t value, bool progressive);

struct PngOptions {
    // zlib level; 0 stores the pixels uncompressed.
    int compressionLevel = 1;
    // A text chunk of this many bytes, when not 0: tEXt, or zTXt when compressed.
    std::size_t textBytes = 0;
    bool compressedText = false;
};
// A greyscale PNG of one value, of any size.
Bytes GreyPng(int width, int height, std::uint8_t value, PngOptions options = {});

// The offset of the data of the first chunk of `type` ("IDAT"); the file must hold one.
std::size_t ChunkData(const Bytes& png, const char* type);
// Writes the right CRC into the chunk whose data begin at `data`.
void FixChunkCrc(Bytes& png, std::size_t data);

}  // namespace picture_writer
