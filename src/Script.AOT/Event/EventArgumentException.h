#pragma once

#include <stdexcept>

namespace AOT {

// Raised by AOTEventCenter for an absent key, and for a handler whose kind differs from the handlers the
// key holds (the message names both kinds).
class EventArgumentException : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

}  // namespace AOT
