#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::content {

// A bundle as the catalog describes it, owning its texts (so it outlives the
// locator's views across waits). A plain value; any thread.
struct ExpectedBundle {
    std::string name;
    std::uint64_t size = 0;
    // Lowercase hex SHA-256.
    std::string hash;

    // Why the bytes are not this bundle (size first, then content hash); none
    // when they are.
    std::optional<std::string> Mismatch(std::span<const std::uint8_t> bytes) const;
    // The same for bytes of that size and content hash.
    std::optional<std::string> Mismatch(std::uint64_t actualSize, std::string_view actualHash) const;
};

}  // namespace platform::content
