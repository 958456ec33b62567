#pragma once

#include <memory>
#include <string>

#include "content/ResourceLocator.h"

namespace platform::content {

// Reads the content catalog format (JSON, see README.md) into a ResourceLocator.
// Any thread; no shared state; never throws but for allocation failure.
// Malformed, truncated or wrong-shape text gives an error text that says what is
// wrong and where ("assets[3].bundle: 7 is not a bundle index").
class CatalogParser {
public:
    struct Result {
        std::shared_ptr<const ResourceLocator> locator;
        // Set when locator is null.
        std::string error;
    };

    // Takes the text by value: it parses in place, after making room for the
    // parser's padding (no copy when the capacity already allows it).
    static Result Parse(std::string text);

private:
    class Builder;
};

}  // namespace platform::content
