#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "hotupdate/AssemblySignature.h"

namespace platform::hotupdate {

// The public key that hot-update images must be signed with, and the check
// Assembly::Load runs before anything of an image is mapped. The key starts as
// the build's HOTUPDATE_PUBLIC_KEY (CMake cache variable, 64 hex digits); a
// build without one trusts no key, so every image is refused until a key is
// set at run time (the player's --hotupdate-public-key, tests). Main thread.
class AssemblyVerifier {
public:
    static void SetTrustedPublicKey(const PublicKey& publicKey);
    // From 64 hex digits. Raises std::invalid_argument otherwise, and the key
    // stays as it was.
    static void SetTrustedPublicKey(std::string_view hex);
    // None when no key is trusted.
    static std::optional<PublicKey> TrustedPublicKey();
    // The build's key, whatever was set since; none in a build without one.
    static std::optional<PublicKey> BuiltInPublicKey();

    // The image inside `signedImage` when the trusted key verifies it. Raises
    // AssemblyLoadError otherwise: NoTrustedKey when no key is trusted,
    // BadSignature with the reason when the image does not verify.
    static std::span<const std::uint8_t> Verify(std::span<const std::uint8_t> signedImage);
    // The same check with `trustedKey` in place of the trusted key (none: no key
    // is trusted). Any thread: reads no state.
    static std::span<const std::uint8_t> Verify(std::span<const std::uint8_t> signedImage,
                                                const std::optional<PublicKey>& trustedKey);

    // Test-only: back to the build's key.
    static void ResetForTests();
};

}  // namespace platform::hotupdate
