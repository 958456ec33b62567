#pragma once

#include <stdexcept>

namespace tools {

// Raised by the content packer when it cannot pack: its message says why.
class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tools
