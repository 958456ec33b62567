#pragma once

#include <stdexcept>

namespace platform::java {

// A failure of a Java call: a Java exception (its toString() is the message),
// a class or method that is not there, or no VM. Raised to the caller.
class JavaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform::java
