// The catalog parser must turn any text into a locator or an error, never crash
// or read outside the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/CatalogParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::content::CatalogParser::Parse(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
