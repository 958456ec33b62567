/*
 * Compares a bundle's bytes, or an already known size and hash, with the catalog's description and
 * words the first difference.
 */
#include "content/ExpectedBundle.h"

#include <fmt/format.h>

#include "content/ContentHash.h"

namespace platform::content {

// When the sizes differ, the expected hash stands in for the actual one; the other overload
// returns on the size before it looks at the hash.
std::optional<std::string> ExpectedBundle::Mismatch(std::span<const std::uint8_t> bytes) const {
    // The size alone may tell, without hashing.
    if (bytes.size() != size)
        return Mismatch(bytes.size(), hash);
    return Mismatch(bytes.size(), ContentHash(bytes));
}

std::optional<std::string> ExpectedBundle::Mismatch(std::uint64_t actualSize,
                                                    std::string_view actualHash) const {
    if (actualSize != size)
        return fmt::format("it has {} bytes where the catalog says {}", actualSize, size);
    if (actualHash != hash)
        return fmt::format("its content hash {} does not match the catalog's {}", actualHash, hash);
    return std::nullopt;
}

}  // namespace platform::content
