#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::content {

// Cuts the text of a large catalog into pieces that the JSON parser reads one
// at a time, so that its buffers stay the size of a piece instead of growing
// to several times the catalog. A piece is a top-level member's value, or a
// run of whole elements of a top-level array longer than the piece size. Any
// thread; pure; never throws but for allocation failure.
//
// Only the structure between the pieces is checked here (one object, keys
// without escapes, values that end where the brackets and strings say, commas
// between them, nothing after the object); what the pieces hold is left to the
// parser. A text of any other shape gives none, and the caller parses it
// whole, which names its fault.
class CatalogSplitter {
public:
    CatalogSplitter() = delete;

    // Whole elements, as they stand in the text between their array's
    // brackets (commas included).
    struct Run {
        std::string_view elements;
        std::size_t count = 0;
    };
    struct Member {
        std::string_view key;
        // The whole value; empty when it is split.
        std::string_view value;
        // An array longer than the piece size: its elements in runs (none when
        // it has none), and how many there are in all.
        std::vector<Run> runs;
        std::size_t elementCount = 0;
    };

    static std::optional<std::vector<Member>> Split(std::string_view text, std::size_t pieceBytes);
};

}  // namespace platform::content
