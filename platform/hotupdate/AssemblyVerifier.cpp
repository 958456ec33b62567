#include "hotupdate/AssemblyVerifier.h"

#include <optional>

#include "hotupdate/AssemblyLoadError.h"

namespace platform::hotupdate {

namespace {

// Set when the trusted key differs from the build's.
std::optional<PublicKey>& OverriddenKey() {
    static std::optional<PublicKey> key;
    return key;
}

}  // namespace

void AssemblyVerifier::SetTrustedPublicKey(const PublicKey& publicKey) {
    OverriddenKey() = publicKey;
}

void AssemblyVerifier::SetTrustedPublicKey(std::string_view hex) {
    OverriddenKey() = ParsePublicKeyHex(hex);
}

PublicKey AssemblyVerifier::TrustedPublicKey() {
    return OverriddenKey().value_or(BuiltInPublicKey());
}

PublicKey AssemblyVerifier::BuiltInPublicKey() {
    // CMake has checked the form of HOTUPDATE_PUBLIC_KEY.
    static const PublicKey key = ParsePublicKeyHex(HOTUPDATE_PUBLIC_KEY);
    return key;
}

std::span<const std::uint8_t> AssemblyVerifier::Verify(std::span<const std::uint8_t> signedImage) {
    try {
        return VerifySignedImage(signedImage, TrustedPublicKey());
    } catch (const SignatureError& error) {
        throw AssemblyLoadError(AssemblyLoadErrorKind::BadSignature, error.what());
    }
}

void AssemblyVerifier::ResetForTests() {
    OverriddenKey().reset();
}

}  // namespace platform::hotupdate
