#include "hotupdate/AssemblyVerifier.h"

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

std::optional<PublicKey> AssemblyVerifier::TrustedPublicKey() {
    return OverriddenKey() ? OverriddenKey() : BuiltInPublicKey();
}

std::optional<PublicKey> AssemblyVerifier::BuiltInPublicKey() {
    // CMake has checked the form of HOTUPDATE_PUBLIC_KEY: empty or 64 hex digits.
    static const std::optional<PublicKey> key = [] {
        constexpr std::string_view hex = HOTUPDATE_PUBLIC_KEY;
        return hex.empty() ? std::nullopt : std::optional<PublicKey>(ParsePublicKeyHex(hex));
    }();
    return key;
}

std::span<const std::uint8_t> AssemblyVerifier::Verify(std::span<const std::uint8_t> signedImage) {
    return Verify(signedImage, TrustedPublicKey());
}

std::span<const std::uint8_t> AssemblyVerifier::Verify(std::span<const std::uint8_t> signedImage,
                                                       const std::optional<PublicKey>& key) {
    if (!key)
        throw AssemblyLoadError(AssemblyLoadErrorKind::NoTrustedKey,
                                "no public key is trusted: the build sets no HOTUPDATE_PUBLIC_KEY and none "
                                "was set at run time");
    try {
        return VerifySignedImage(signedImage, *key);
    } catch (const SignatureError& error) {
        throw AssemblyLoadError(AssemblyLoadErrorKind::BadSignature, error.what());
    }
}

void AssemblyVerifier::ResetForTests() {
    OverriddenKey().reset();
}

}  // namespace platform::hotupdate
