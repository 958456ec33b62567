#include "content/ContentHash.h"

#include <openssl/evp.h>

#include <array>
#include <new>

namespace platform::content {

std::string ContentHash(std::span<const std::uint8_t> bytes) {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    // Fails only when OpenSSL cannot allocate its context.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (unsigned char byte : digest) {
        hex.push_back(Digits[byte >> 4]);
        hex.push_back(Digits[byte & 0xf]);
    }
    return hex;
}

}  // namespace platform::content
