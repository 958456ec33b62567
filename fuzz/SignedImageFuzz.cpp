// The signature trailer is read from downloaded bytes: any bytes verify or
// raise SignatureError, and what verifies is exactly the bytes before the
// trailer. The key is the demo key, so that the corpus's signed inputs take
// the path of an image that verifies.
#include <cstddef>
#include <cstdint>

#include "hotupdate/AssemblySignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::hotupdate;
    static const PublicKey key = ParsePublicKeyHex(HOTUPDATE_DEMO_PUBLIC_KEY);
    try {
        auto image = VerifySignedImage({data, size}, key);
        if (image.data() != data || image.size() + SignatureTrailerSize != size)
            __builtin_trap();
    } catch (const SignatureError&) {
    }
    return 0;
}
