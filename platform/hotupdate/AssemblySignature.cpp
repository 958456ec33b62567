#include "hotupdate/AssemblySignature.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>

namespace platform::hotupdate {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// Takes the crypto library's pending errors off this thread's queue, so that
// they cannot show up in an unrelated caller's later failure.
[[noreturn]] void Fail(const std::string& what) {
    unsigned long code = ERR_get_error();
    std::string detail;
    if (code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        detail = std::string(" (") + text + ")";
    }
    ERR_clear_error();
    throw SignatureError(what + detail);
}

KeyPtr ReadPrivateKey(std::string_view pem) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        Fail("cannot read the private key");
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        Fail("not an Ed25519 private key in PEM form");
    return key;
}

PublicKey RawPublicKey(EVP_PKEY* key) {
    PublicKey raw{};
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, raw.data(), &size) != 1 || size != raw.size())
        Fail("cannot read the public key");
    return raw;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

SigningKey GenerateSigningKey() {
    std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* generated = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_keygen(context.get(), &generated) != 1)
        Fail("cannot generate a key");
    KeyPtr key(generated);

    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        Fail("cannot write the private key");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return SigningKey{std::string(data, static_cast<std::size_t>(size)), RawPublicKey(key.get())};
}

PublicKey PublicKeyOf(std::string_view privateKeyPem) {
    return RawPublicKey(ReadPrivateKey(privateKeyPem).get());
}

std::vector<std::uint8_t> SignImage(std::span<const std::uint8_t> image, std::string_view privateKeyPem) {
    KeyPtr key = ReadPrivateKey(privateKeyPem);
    std::vector<std::uint8_t> signedImage(image.size() + SignatureTrailerSize);
    std::copy(image.begin(), image.end(), signedImage.begin());
    std::uint8_t* signature = signedImage.data() + image.size();
    std::size_t signatureSize = SignatureSize;

    DigestContextPtr context(EVP_MD_CTX_new());
    // Ed25519 signs the message itself: no separate digest.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &signatureSize, image.data(), image.size()) != 1 ||
        signatureSize != SignatureSize)
        Fail("cannot sign the image");
    std::copy(SignatureTrailerMagic.begin(), SignatureTrailerMagic.end(), signature + SignatureSize);
    return signedImage;
}

std::span<const std::uint8_t> VerifySignedImage(std::span<const std::uint8_t> signedImage,
                                                const PublicKey& publicKey) {
    // The check runs on worker threads, which may end after the crypto library's clean-up at exit, too late
    // for it to free their per-thread state: it is freed after every check instead.
    struct ThreadStateRelease {
        ~ThreadStateRelease() { OPENSSL_thread_stop(); }
    } release;
    if (signedImage.size() < SignatureTrailerSize ||
        !std::equal(SignatureTrailerMagic.begin(), SignatureTrailerMagic.end(),
                    signedImage.end() - static_cast<std::ptrdiff_t>(SignatureTrailerMagic.size())))
        throw SignatureError("the image is not signed: no \"HUSIG001\" signature trailer at its end");
    auto image = signedImage.first(signedImage.size() - SignatureTrailerSize);
    const std::uint8_t* signature = signedImage.data() + image.size();

    KeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    DigestContextPtr context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        Fail("cannot set up the signature check");
    if (EVP_DigestVerify(context.get(), signature, SignatureSize, image.data(), image.size()) != 1) {
        ERR_clear_error();
        throw SignatureError("the image's signature does not verify with the trusted public key");
    }
    return image;
}

std::string ToHex(const PublicKey& publicKey) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : publicKey) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
    }
    return text;
}

PublicKey ParsePublicKeyHex(std::string_view text) {
    PublicKey key{};
    if (text.size() != key.size() * 2)
        throw std::invalid_argument("a public key is 64 hex digits");
    for (std::size_t i = 0; i < key.size(); ++i) {
        int high = HexDigit(text[2 * i]);
        int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            throw std::invalid_argument("a public key is 64 hex digits");
        key[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return key;
}

}  // namespace platform::hotupdate
