/*
 * Computes SHA-256 digests with OpenSSL and gives them as 64 lowercase hex digits, either for one
 * span at once or for content fed to a hasher in parts. The same bytes give the same text both
 * ways, however they are divided.
 */
#include "content/ContentHash.h"

#include <openssl/evp.h>

#include <array>
#include <new>

namespace platform::content {

namespace {

EVP_MD_CTX* Context(void* context) {
    return static_cast<EVP_MD_CTX*>(context);
}

// OpenSSL's digest calls fail only when it cannot allocate.
void Check(int result) {
    if (result != 1)
        throw std::bad_alloc();
}

std::string Hex(const std::array<unsigned char, 32>& digest) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (unsigned char byte : digest) {
        // The high half comes first: byte 0xaf gives 'a' (10), then 'f' (15).
        hex.push_back(Digits[byte >> 4]);
        hex.push_back(Digits[byte & 0xf]);
    }
    return hex;
}

}  // namespace

std::string ContentHash(std::span<const std::uint8_t> bytes) {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    Check(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr));
    return Hex(digest);
}

ContentHasher::ContentHasher() : _context(EVP_MD_CTX_new()) {
    if (!_context)
        throw std::bad_alloc();
    if (EVP_DigestInit_ex(Context(_context), EVP_sha256(), nullptr) != 1) {
        // The destructor does not run for an object whose constructor throws, so the context is
        // freed here.
        EVP_MD_CTX_free(Context(_context));
        throw std::bad_alloc();
    }
}

ContentHasher::~ContentHasher() {
    EVP_MD_CTX_free(Context(_context));
}

void ContentHasher::Update(std::span<const std::uint8_t> bytes) {
    Check(EVP_DigestUpdate(Context(_context), bytes.data(), bytes.size()));
}

std::string ContentHasher::Finish() {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    Check(EVP_DigestFinal_ex(Context(_context), digest.data(), &length));
    // A finished context takes no more data until it is set up again; doing so here lets the same
    // hasher start on the next content.
    Check(EVP_DigestInit_ex(Context(_context), EVP_sha256(), nullptr));
    return Hex(digest);
}

}  // namespace platform::content
