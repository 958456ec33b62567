#pragma once

#include <stdexcept>

namespace platform::reflection {

// Raised by the registry for a registration it cannot accept (an empty name, a
// type registered twice in one module) and by Type::Construct for a type that
// has no constructor without arguments.
class ReflectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform::reflection
