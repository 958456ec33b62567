#include "engine/WhiteSpace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TrimCase {
    std::string text;
    std::string trimmed;
};

TEST(WhiteSpaceTest, TrimRemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    const TrimCase cases[] = {
        {"ver12", "ver12"},
        {"ver12\n", "ver12"},
        {"\r\n\t ver12 \v\f", "ver12"},
        {"  a b  ", "a b"},
        {"", ""},
        {" \n\t ", ""},
        // U+3000 ideographic space, U+00A0 no-break space, U+2028 line separator, U+0085 next line
        {"\u3000ver12\u00A0", "ver12"},
        {"\u2028\u0085ver\u3000 12\u2009\u202F\u205F\u1680", "ver\u3000 12"},
        // not white space: U+200B zero-width space, U+FEFF byte-order mark
        {"\u200Bver12\uFEFF", "\u200Bver12\uFEFF"},
        // bytes that are not UTF-8 stay, white space around them goes
        {" \xFF\x80ver12\xE2\x80 ", "\xFF\x80ver12\xE2\x80"},
        {std::string("\0ver12\0", 7), std::string("\0ver12\0", 7)},
    };
    for (const auto& trimCase : cases)
        EXPECT_EQ(platform::engine::TrimWhiteSpace(trimCase.text), trimCase.trimmed) << trimCase.text;
}

}  // namespace
