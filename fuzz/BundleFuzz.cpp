// A bundle (zip archive) from the server must open and give its entries or an
// error, never crash, read outside its bytes, or take more memory than the
// entry bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "content/ContentBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto opened = platform::content::ContentBundle::Open(std::vector<std::uint8_t>(data, data + size));
    if (opened.bundle) {
        // The corpus names its entries so.
        opened.bundle->Read("a.txt");
        opened.bundle->Read("b.txt");
    }
    return 0;
}
