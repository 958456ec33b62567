#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

// Addresses as the HTTP client takes them. Pure functions; any thread.

// True for an "http://" or "https://" address (the scheme in any letter case;
// leading spaces, which a browser drops, ignored).
// Addresses that downloaded files name must pass this before they are used, so
// that a server can never make the player read local files.
bool IsHttpAddress(std::string_view address);

// True when the address begins with `scheme` (given in lower case, "file://"
// for example) in any letter case.
bool HasScheme(std::string_view address, std::string_view scheme);

// The offset of the first control character (below 0x20, or 0x7f; NUL among
// them) in the address, or none. Such an address is never requested: the HTTP
// library would cut it at a NUL or refuse it.
std::optional<std::size_t> FindControlCharacter(std::string_view address);

// The address as it goes on the wire: without leading and trailing spaces (a
// browser drops them), and after the scheme and authority the
// characters that a browser percent-encodes in a path (space, '"', '<', '>',
// '`', '{', '}' and every byte of a non-ASCII character) become %XX (space as
// %20); everything else, existing %XX escapes included, stays as it is.
std::string EncodeForWire(std::string_view address);

}  // namespace platform::net
