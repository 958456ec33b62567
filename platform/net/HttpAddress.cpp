#include "net/HttpAddress.h"

#include <algorithm>
#include <cctype>

namespace platform::net {

namespace {

bool NeedsEncoding(unsigned char c) {
    return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}' || c >= 0x80;
}

// Where the authority ends: the first "/", "?" or "#" after "scheme://"; 0 when the address has no "://".
std::size_t PathStart(std::string_view address) {
    const auto scheme = address.find("://");
    if (scheme == std::string_view::npos)
        return 0;
    const auto path = address.find_first_of("/?#", scheme + 3);
    return path == std::string_view::npos ? address.size() : path;
}

std::string_view TrimSpaces(std::string_view address) {
    const auto first = address.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return address.substr(first, address.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool IsHttpAddress(std::string_view address) {
    address = TrimSpaces(address);
    return HasScheme(address, "http://") || HasScheme(address, "https://");
}

std::optional<std::size_t> FindControlCharacter(std::string_view address) {
    const auto found = std::find_if(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    if (found == address.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - address.begin());
}

std::string EncodeForWire(std::string_view address) {
    address = TrimSpaces(address);
    constexpr char Hex[] = "0123456789ABCDEF";
    const std::size_t pathStart = PathStart(address);
    std::string wire(address.substr(0, pathStart));
    for (const char c : address.substr(pathStart)) {
        const auto byte = static_cast<unsigned char>(c);
        if (!NeedsEncoding(byte)) {
            wire.push_back(c);
            continue;
        }
        wire.push_back('%');
        wire.push_back(Hex[byte >> 4]);
        wire.push_back(Hex[byte & 0xf]);
    }
    return wire;
}

bool HasScheme(std::string_view address, std::string_view scheme) {
    return address.size() >= scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), address.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

}  // namespace platform::net
