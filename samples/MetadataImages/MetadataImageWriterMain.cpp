// metadata_image_writer: writes a metadata image (a minimal ECMA-335 image) for a module name, with a
// module version id derived from the name, so that every name gives its own image.

#include <CLI/CLI.hpp>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/MetadataImageBuilder.h"

namespace {

// Two FNV-1a passes with different offsets: the same 16 bytes for a name on every run and build.
std::array<std::uint8_t, 16> MvidOf(const std::string& name) {
    std::array<std::uint8_t, 16> mvid{};
    for (int half = 0; half < 2; ++half) {
        std::uint64_t hash = half == 0 ? 14695981039346656037ull : 1099511628211ull * 31;
        for (unsigned char c : name)
            hash = (hash ^ c) * 1099511628211ull;
        for (int i = 0; i < 8; ++i)
            mvid[half * 8 + i] = static_cast<std::uint8_t>(hash >> (8 * i));
    }
    return mvid;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes a metadata image for a module name."};
    std::string moduleName;
    std::string output;
    app.add_option("--module-name", moduleName, "The module's name, e.g. mscorlib.dll")->required();
    app.add_option("--out", output, "The image file to write")->required();
    CLI11_PARSE(app, argc, argv);

    platform::hotupdate::MetadataImageRecipe recipe;
    recipe.moduleName = moduleName;
    recipe.mvid = MvidOf(moduleName);
    auto image = platform::hotupdate::BuildMetadataImage(recipe).bytes;
    std::ofstream stream(output, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!stream.flush()) {
        std::fprintf(stderr, "metadata_image_writer: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
