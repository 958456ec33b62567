#pragma once

#include <string>
#include <string_view>

namespace platform::engine {

// `text` without the Unicode white space (U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000) at its start and end; the text is UTF-8. Bytes that are not valid
// UTF-8 count as ordinary characters and stay. Pure; never throws but for memory.
std::string TrimWhiteSpace(std::string_view text);

}  // namespace platform::engine
