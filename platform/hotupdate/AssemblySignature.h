#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hotupdate {

// Signed images. Downloaded code runs only when it carries a valid Ed25519
// signature. A signed image is one byte string, so it travels as one text
// asset:
//
//   [image bytes][64-byte Ed25519 signature of exactly the image bytes]["HUSIG001"]
//
// Keys: the private key is a PKCS#8 PEM text ("-----BEGIN PRIVATE KEY-----"),
// the public key the raw 32 bytes, written as 64 hex digits.
//
// Every function here is callable from any thread and only computes.

inline constexpr std::size_t PublicKeySize = 32;
inline constexpr std::size_t SignatureSize = 64;
inline constexpr std::string_view SignatureTrailerMagic = "HUSIG001";
inline constexpr std::size_t SignatureTrailerSize = SignatureSize + SignatureTrailerMagic.size();

using PublicKey = std::array<std::uint8_t, PublicKeySize>;

// Raised for a key that cannot be used and for an image that does not verify;
// the message says which.
class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SigningKey {
    std::string privateKeyPem;
    PublicKey publicKey;
};

// A new random key pair. Raises SignatureError when the crypto library fails.
SigningKey GenerateSigningKey();
// The public half of a private key PEM. Raises SignatureError when the text is
// no Ed25519 private key.
PublicKey PublicKeyOf(std::string_view privateKeyPem);

// `image` followed by its signature and the trailer magic. Raises
// SignatureError when the text is no Ed25519 private key.
std::vector<std::uint8_t> SignImage(std::span<const std::uint8_t> image, std::string_view privateKeyPem);

// The image inside `signedImage` (a view into it, without the trailer) when
// the trailer is there and `publicKey` verifies the signature. Raises
// SignatureError otherwise, with the reason: no trailer (unsigned, cut short
// or empty) or a signature that does not match.
std::span<const std::uint8_t> VerifySignedImage(std::span<const std::uint8_t> signedImage,
                                                const PublicKey& publicKey);

// 64 lower-case hex digits.
std::string ToHex(const PublicKey& publicKey);
// Exactly 64 hex digits, either case. Raises std::invalid_argument otherwise.
PublicKey ParsePublicKeyHex(std::string_view text);

}  // namespace platform::hotupdate
