#include "hotupdate/AssemblySignature.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hotupdate/AssemblyVerifier.h"

namespace platform::hotupdate {

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string ReadText(const char* path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(AssemblySignatureTest, SignedImageIsTheImageThenSignatureThenTrailerAndVerifiesBack) {
    auto key = GenerateSigningKey();
    EXPECT_EQ(PublicKeyOf(key.privateKeyPem), key.publicKey);
    EXPECT_TRUE(key.privateKeyPem.starts_with("-----BEGIN PRIVATE KEY-----")) << key.privateKeyPem;

    using namespace std::literals;
    for (std::string_view text : {""sv, "x"sv, "an image\0with a NUL"sv}) {
        auto image = Bytes(text);
        auto signedImage = SignImage(image, key.privateKeyPem);
        ASSERT_EQ(signedImage.size(), image.size() + 64 + 8);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), signedImage.begin()));
        EXPECT_EQ(std::string(signedImage.end() - 8, signedImage.end()), "HUSIG001");
        auto verified = VerifySignedImage(signedImage, key.publicKey);
        EXPECT_EQ(std::vector<std::uint8_t>(verified.begin(), verified.end()), image);
        EXPECT_EQ(verified.data(), signedImage.data());
    }
}

TEST(AssemblySignatureTest, RefusesWhatIsNoEd25519PrivateKey) {
    for (const char* pem :
         {"", "not a key", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"}) {
        EXPECT_THROW(SignImage(Bytes("image"), pem), SignatureError) << pem;
        EXPECT_THROW(PublicKeyOf(pem), SignatureError) << pem;
    }
}

TEST(AssemblySignatureTest, PublicKeysAreWrittenAndReadAs64HexDigits) {
    auto key = GenerateSigningKey().publicKey;
    std::string hex = ToHex(key);
    EXPECT_EQ(hex.size(), 64u);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ParsePublicKeyHex(hex), key);
    for (auto& c : hex)
        c = static_cast<char>(std::toupper(c));
    EXPECT_EQ(ParsePublicKeyHex(hex), key);

    std::string zeros(64, '0');
    for (std::string bad :
         {std::string(), zeros.substr(1), zeros + "0", zeros.substr(1) + "g", " " + zeros.substr(1)})
        EXPECT_THROW(ParsePublicKeyHex(bad), std::invalid_argument) << bad;
}

TEST(AssemblySignatureTest, ABadKeyTextLeavesTheTrustedKeyAsItWas) {
    auto key = GenerateSigningKey().publicKey;
    AssemblyVerifier::SetTrustedPublicKey(key);
    EXPECT_THROW(AssemblyVerifier::SetTrustedPublicKey("12ab"), std::invalid_argument);
    EXPECT_EQ(AssemblyVerifier::TrustedPublicKey(), key);
    AssemblyVerifier::ResetForTests();
    EXPECT_EQ(AssemblyVerifier::TrustedPublicKey(), AssemblyVerifier::BuiltInPublicKey());
}

// The committed demo pair under samples/keys: the private key and its public
// key, which the demo hands to the player at run time.
TEST(AssemblySignatureTest, TheDemoPrivateKeyBelongsToTheDemoPublicKey) {
    std::string pem = ReadText(DEMO_PRIVATE_KEY_FILE);
    ASSERT_FALSE(pem.empty()) << DEMO_PRIVATE_KEY_FILE;
    EXPECT_EQ(ToHex(PublicKeyOf(pem)) + "\n", ReadText(DEMO_PUBLIC_KEY_FILE));
}

}  // namespace platform::hotupdate
