// Scene and template descriptions are packaged text: any text parses or raises
// SceneLoadError, never crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/SceneDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        platform::engine::SceneDescription::Parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                                  "fuzz");
    } catch (const platform::engine::SceneLoadError&) {
    }
    return 0;
}
