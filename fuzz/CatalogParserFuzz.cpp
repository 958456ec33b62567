// The catalog parser must turn any text into a locator or an error, never crash
// or read outside the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/CatalogParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::content::CatalogParser::Parse(text);
    // In pieces of one element each, so that the cutting sees every input too.
    platform::content::CatalogParser::Parse(text, 1);
    return 0;
}
