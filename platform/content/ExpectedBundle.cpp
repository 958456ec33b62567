#include "content/ExpectedBundle.h"

#include <fmt/format.h>

#include "content/ContentHash.h"

namespace platform::content {

std::optional<std::string> ExpectedBundle::Mismatch(std::span<const std::uint8_t> bytes) const {
    if (bytes.size() != size)
        return fmt::format("it has {} bytes where the catalog says {}", bytes.size(), size);
    const std::string actual = ContentHash(bytes);
    if (actual != hash)
        return fmt::format("its content hash {} does not match the catalog's {}", actual, hash);
    return std::nullopt;
}

}  // namespace platform::content
