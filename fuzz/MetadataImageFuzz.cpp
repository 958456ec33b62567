// libFuzzer target: the metadata image reader must give a code for any bytes,
// and never read outside them (build with -fsanitize=address too).
#include <cstddef>
#include <cstdint>

#include "hotupdate/MetadataImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::hotupdate::ReadMetadataImage({data, size});
    return 0;
}
