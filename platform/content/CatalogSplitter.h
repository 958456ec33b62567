#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform::content {

// Cuts the text of a large catalog into pieces while the JSON parser reads
// them one at a time, so that its buffers stay the size of a piece instead of
// growing to several times the catalog. A piece is a top-level member's value,
// or a run of whole elements of a top-level array of about the piece size. Any
// thread; one walk of one text; never throws but for allocation failure.
//
// Only the structure between the pieces is checked here (one object, keys
// without escapes, values that end where the brackets and strings say, commas
// between them, nothing after the object); what the pieces hold is left to the
// parser. A text of any other shape gives Unknown, and the caller parses it
// whole, which names its fault.
//
// Runs of an array are cut fast by a guess: the last "}," near the piece size,
// or the first "}]" as the array's end. Only the parser can tell whether a
// guess lies inside a string or deeper in an element: it then fails to read it
// (a cut there always leaves a string or an element open), and the caller asks
// for the run again from a scan of the text.
class CatalogSplitter {
public:
    CatalogSplitter(std::string_view text, std::size_t pieceBytes);

    enum class Step { Member, End, Unknown };
    // The next top-level member's key (moving past its colon), or End when the
    // object closes and nothing follows it.
    Step NextKey(std::string_view& key);
    // When the value at hand is an array, moves into it and gives true: its
    // elements then come in runs.
    bool EnterArray();
    // The whole value at hand, moving past it; none: Unknown.
    std::optional<std::string_view> Value();

    // Elements of the array at hand, as they stand in the text between its
    // brackets (commas included); empty when the array has no (more)
    // elements. Guess may be wrong (see above); Scan is not, and gives none
    // for Unknown. Call Take with the run once the parser has read it.
    std::string_view Guess() const;
    std::optional<std::string_view> Scan() const;
    // Moves past the run; false when that ends the array.
    bool Take(std::string_view run);
    // Bytes of text past the walk.
    std::size_t Remaining() const { return _text.size() - _at; }

private:
    std::size_t Offset(const char* position) const;

    std::string_view _text;
    std::size_t _pieceBytes;
    // Where the walk stands in _text.
    std::size_t _at = 0;
    // In an array, right past a comma: an element must follow.
    bool _afterComma = false;
};

}  // namespace platform::content
