// assembly_signer: makes Ed25519 signing keys for hot-update images and signs
// images with them (the format is in hotupdate/AssemblySignature.h).

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "hotupdate/AssemblySignature.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const void* data, std::size_t size) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!stream.flush())
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes Ed25519 keys for hot-update images and signs images with them."};
    app.require_subcommand(1);

    std::string privatePath;
    std::string publicHexPath;
    auto* keygen =
        app.add_subcommand("keygen", "Writes a new private key (PEM) and its public key (64 hex digits)");
    keygen->add_option("--private", privatePath, "Private key file to write (PEM)")->required();
    keygen
        ->add_option("--public-hex", publicHexPath, "Public key file to write (64 hex digits and a newline)")
        ->required();

    std::string keyPath;
    std::string inPath;
    std::string outPath;
    auto* sign =
        app.add_subcommand("sign", "Writes the image followed by its signature and the trailer \"HUSIG001\"");
    sign->add_option("--key", keyPath, "Private key file (PEM)")->required()->check(CLI::ExistingFile);
    sign->add_option("--in", inPath, "Image to sign (the module's .so)")
        ->required()
        ->check(CLI::ExistingFile);
    sign->add_option("--out", outPath, "Signed image to write")->required();

    CLI11_PARSE(app, argc, argv);

    try {
        if (*keygen) {
            auto key = platform::hotupdate::GenerateSigningKey();
            std::string hex = platform::hotupdate::ToHex(key.publicKey) + "\n";
            WriteFile(publicHexPath, hex.data(), hex.size());
            // The private key is created readable by its owner only.
            umask(077);
            WriteFile(privatePath, key.privateKeyPem.data(), key.privateKeyPem.size());
        } else {
            auto pem = ReadFile(keyPath);
            auto image = ReadFile(inPath);
            auto signedImage = platform::hotupdate::SignImage(
                image, std::string_view(reinterpret_cast<const char*>(pem.data()), pem.size()));
            WriteFile(outPath, signedImage.data(), signedImage.size());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "assembly_signer: %s\n", error.what());
        return 1;
    }
    return 0;
}
