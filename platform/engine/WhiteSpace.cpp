#include "engine/WhiteSpace.h"

#include <array>

namespace platform::engine {

namespace {

// The UTF-8 encodings of the white-space characters beyond ASCII. None is the tail of another valid
// encoding, so matching them at either end of the text is exact.
constexpr std::array<std::string_view, 19> MultiByteWhiteSpace = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

bool IsAsciiWhiteSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The size of the white-space character at the start (or the end) of a non-empty text; 0 for none.
std::size_t LeadingWhiteSpace(std::string_view text) {
    auto first = static_cast<unsigned char>(text.front());
    if (first < 0x80)
        return IsAsciiWhiteSpace(first) ? 1 : 0;
    for (auto encoding : MultiByteWhiteSpace)
        if (text.starts_with(encoding))
            return encoding.size();
    return 0;
}

std::size_t TrailingWhiteSpace(std::string_view text) {
    auto last = static_cast<unsigned char>(text.back());
    if (last < 0x80)
        return IsAsciiWhiteSpace(last) ? 1 : 0;
    for (auto encoding : MultiByteWhiteSpace)
        if (text.ends_with(encoding))
            return encoding.size();
    return 0;
}

}  // namespace

std::string TrimWhiteSpace(std::string_view text) {
    for (std::size_t size; !text.empty() && (size = LeadingWhiteSpace(text)) != 0;)
        text.remove_prefix(size);
    for (std::size_t size; !text.empty() && (size = TrailingWhiteSpace(text)) != 0;)
        text.remove_suffix(size);
    return std::string(text);
}

}  // namespace platform::engine
