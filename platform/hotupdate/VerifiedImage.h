#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "hotupdate/AssemblySignature.h"

namespace platform::hotupdate {

// A hot-update image checked for mapping: its signature verified, its ELF
// header checked, and the image (without the signature) written into an
// anonymous in-memory file (memfd), which Assembly::Load hands to the dynamic
// loader. Nothing of it is mapped or run here, so a check can run on any
// thread, ahead of the load that maps it. Move-only; owns the in-memory file
// until Assembly::Load takes it (else closes it).
class VerifiedImage {
public:
    // Any thread; blocks for the check and the write. Verifies `signedImage`
    // with `trustedKey` (AssemblyVerifier::Verify), checks that the image is an
    // ELF shared object for this machine and writes it into its in-memory file.
    // Raises AssemblyLoadError: NoTrustedKey (no key given), BadSignature (with
    // the reason), NotSharedObject, DlopenFailed (the in-memory file cannot be
    // made or written).
    static VerifiedImage Check(std::span<const std::uint8_t> signedImage,
                               const std::optional<PublicKey>& trustedKey);

    VerifiedImage(VerifiedImage&& other) noexcept;
    VerifiedImage& operator=(VerifiedImage&& other) noexcept;
    VerifiedImage(const VerifiedImage&) = delete;
    VerifiedImage& operator=(const VerifiedImage&) = delete;
    ~VerifiedImage();

    // The key the signature was verified with.
    const PublicKey& Key() const { return _key; }
    // Gives the in-memory file's descriptor to the caller, who closes it; -1
    // when it was taken before.
    int TakeDescriptor();

private:
    VerifiedImage(int descriptor, const PublicKey& key) : _descriptor(descriptor), _key(key) {}

    int _descriptor;
    PublicKey _key;
};

}  // namespace platform::hotupdate
