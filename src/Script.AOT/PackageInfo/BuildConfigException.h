#pragma once

#include <stdexcept>

namespace Qel {

// Raised by BuildConfigReader when the packaged build configuration is missing or cannot be read. When the
// mapper rejected the text, the mapper's JsonException is attached as the nested cause
// (std::rethrow_if_nested rethrows it).
class BuildConfigException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Qel
