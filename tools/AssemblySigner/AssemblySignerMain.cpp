// assembly_signer: makes Ed25519 signing keys for hot-update images and signs
// images with them (the format is in hotupdate/AssemblySignature.h).

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Files/FileBytes.h"
#include "hotupdate/AssemblySignature.h"

// Parses the command line first and touches files afterwards, so a usage error (2) is told apart
// from a failure while working (1).
int main(int argc, char** argv) {
    CLI::App app{"Makes Ed25519 keys for hot-update images and signs images with them."};
    // Exactly one subcommand must be given, which is why the else branch below can take "sign" for
    // granted.
    app.require_subcommand(1);

    std::string privatePath;
    std::string publicHexPath;
    auto* keygen =
        app.add_subcommand("keygen", "Writes a new private key (PEM) and its public key (64 hex digits)");
    keygen->add_option("--private", privatePath, "Private key file to write (PEM)")->required();
    keygen
        ->add_option("--public-hex", publicHexPath, "Public key file to write (64 hex digits and a newline)")
        ->required();
    bool force = false;
    keygen->add_flag("--force", force, "Replace key files that exist (without it, an existing one is kept)");

    std::string keyPath;
    std::string inPath;
    std::string outPath;
    auto* sign =
        app.add_subcommand("sign", "Writes the image followed by its signature and the trailer \"HUSIG001\"");
    // ExistingFile is checked while parsing, so a missing key or image ends as a usage error and
    // not as a read failure.
    sign->add_option("--key", keyPath, "Private key file (PEM)")->required()->check(CLI::ExistingFile);
    sign->add_option("--in", inPath, "Image to sign (the module's .so)")
        ->required()
        ->check(CLI::ExistingFile);
    sign->add_option("--out", outPath, "Signed image to write")->required();

    app.footer(
        "Exit codes: 0 done, 1 a file could not be read or written (or a key file exists), 2 usage error.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Asking for help also arrives here as a ParseError, with exit code 0. The library's
        // various error codes are folded into 2.
        return app.exit(error) == 0 ? 0 : 2;
    }

    try {
        // A subcommand converts to true when it was given on the command line.
        if (*keygen) {
            // A key replaced by mistake cannot be had back: every image signed with it is then orphaned.
            for (const auto& path : {privatePath, publicHexPath})
                if (!force && std::filesystem::exists(path))
                    throw std::runtime_error(path + " exists; pass --force to replace the key");
            // Reached after both paths have been checked, so a refusal leaves both files as they
            // were.
            auto key = platform::hotupdate::GenerateSigningKey();
            // Written before the umask call, so the public key file keeps the caller's usual
            // permissions.
            tools::WriteFileBytes(publicHexPath, platform::hotupdate::ToHex(key.publicKey) + "\n");
            // The private key is created readable by its owner only.
            umask(077);
            tools::WriteFileBytes(privatePath, key.privateKeyPem);
        } else {
            auto pem = tools::ReadFileBytes(keyPath);
            auto image = tools::ReadFileBytes(inPath);
            // The key is passed as a view into pem, which must therefore outlive this call.
            auto signedImage = platform::hotupdate::SignImage(
                image, std::string_view(reinterpret_cast<const char*>(pem.data()), pem.size()));
            // Written after signing has succeeded, so a bad key does not disturb an output file
            // that already exists.
            tools::WriteFileBytes(outPath, std::string_view(reinterpret_cast<const char*>(signedImage.data()),
                                                            signedImage.size()));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "assembly_signer: %s\n", error.what());
        return 1;
    }
    return 0;
}
