#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::content {

// An asset read from a bundle: its name (its entry in the bundle) and its bytes,
// unchanged.
struct TextAsset {
    std::string name;
    std::vector<std::uint8_t> bytes;

    // The bytes as text (UTF-8 by convention, not checked).
    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

}  // namespace platform::content
