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
// Each thread keeps its JSON parser's buffers from one parse to the next, so
// that loads of catalogs of similar size allocate them once per thread.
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

    // Spare capacity that lets Parse read a text in place.
    static const std::size_t Padding;

private:
    class Builder;
};

}  // namespace platform::content
