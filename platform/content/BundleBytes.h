#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::content {

// The bytes of one bundle, shared by every load that needs them (and by the
// worker jobs that read them); never changed once shared.
using BundleBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A bundle fetched and checked against its catalog, or why not.
struct FetchedBundle {
    BundleBytes bytes;
    // Set on failure.
    std::optional<std::string> error;
};

}  // namespace platform::content
