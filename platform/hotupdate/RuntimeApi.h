#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hotupdate/LoadImageErrorCode.h"
#include "hotupdate/MetadataImage.h"

namespace platform::hotupdate {

// How a metadata image relates to the ahead-of-time compiled assembly it
// supplements. SuperSet: the image may hold more than the compiled assembly.
enum class HomologousImageMode { SuperSet = 1 };

// The hot-update runtime's process-wide list of registered metadata images.
// Every function is thread-safe (the launcher registers from a worker thread
// while the main thread goes on) and never throws for a bad image.
class RuntimeApi {
public:
    // Validates `bytes` (ReadMetadataImage) and, when they are a good image
    // whose MVID is not registered yet, records the image. Reads `bytes` only
    // during the call; computes, and holds a lock only to check and record.
    // OK, the reader's code, INVALID_HOMOLOGOUS_MODE for a mode that is no
    // enumerator, or HOMOLOGOUS_ASSEMBLY_HAS_LOADED for an MVID registered
    // before (the same image twice, or two builds of one module).
    static LoadImageErrorCode LoadMetadataForAOTAssembly(std::span<const std::uint8_t> bytes,
                                                         HomologousImageMode mode);

    // The registered images, in registration order.
    static std::vector<MetadataImage> RegisteredMetadataImages();

    // Test-only: forgets every registration.
    static void ResetForTests();
};

}  // namespace platform::hotupdate
