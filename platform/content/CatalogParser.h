#pragma once

#include <memory>
#include <string>

#include "content/ResourceLocator.h"

namespace platform::content {

// Reads the content catalog format (JSON, see README.md) into a ResourceLocator.
// Any thread (the content system runs it on a worker of the engine's pool);
// never throws but for allocation failure. Malformed, truncated or wrong-shape
// text gives an error text that says what is wrong and where
// ("assets[3].bundle: 7 is not a bundle index").
//
// The text is read with simdjson's DOM front end, which picks the fastest
// code for the CPU at run time for all of its work. A catalog longer than
// PieceBytes is read in pieces (CatalogSplitter), so the parser's buffers
// (about 14 times what they read) stay the size of a piece; each thread keeps
// them from one parse to the next, so that later loads do not allocate them
// again.
class CatalogParser {
public:
    struct Result {
        std::shared_ptr<const ResourceLocator> locator;
        // Set when locator is null.
        std::string error;
    };

    // Reads the text where it lies when its spare capacity holds the parser's
    // padding (Padding bytes), else from a copy kept by the thread.
    static Result Parse(const std::string& text);
    // The same with another piece size (tests read small texts in pieces).
    static Result Parse(const std::string& text, std::size_t pieceBytes);

    // Spare capacity that lets Parse read a text in place.
    static const std::size_t Padding;
    static const std::size_t PieceBytes;

private:
    class Builder;
};

}  // namespace platform::content
