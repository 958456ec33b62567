#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform::content {

// The content hash of a bundle or catalog: lowercase hex SHA-256 of its bytes
// (64 characters). Any thread; never throws but for allocation failure.
std::string ContentHash(std::span<const std::uint8_t> bytes);

}  // namespace platform::content
