/*
 * Checks that a text of the form PATH=FAULT splits into a path, a prefix flag and a fault, and
 * that malformed texts give no value.
 */
#include "ContentServer/ScriptedFault.h"

#include <gtest/gtest.h>

#include <string>

namespace tools {
namespace {

TEST(ScriptedFaultTest, SplitsPathAndFault) {
    struct Case {
        std::string text;
        std::string path;
        bool isPrefix;
        Fault fault;
    };
    // "/q=1=cut" yields the path "/q=1", so a path may itself contain an equals sign. A trailing
    // star sets the flag and is dropped, which leaves "*" with an empty prefix.
    const Case cases[] = {
        {"/a.txt=status:500", "/a.txt", false, Fault::Status(500)},
        {"a.txt=stall", "a.txt", false, Fault::Stall()},
        {"/bundles/*=fail-next:3:cut", "/bundles/", true, Fault::Cut().Times(3)},
        {"*=status:503", "", true, Fault::Status(503)},
        {"/q=1=cut", "/q=1", false, Fault::Cut()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto scripted = ScriptedFault::Parse(c.text);
        // Stops the test here, as the lines below dereference the optional.
        ASSERT_TRUE(scripted.has_value());
        EXPECT_EQ(scripted->path, c.path);
        EXPECT_EQ(scripted->isPrefix, c.isPrefix);
        EXPECT_TRUE(scripted->fault == c.fault);
    }
}

TEST(ScriptedFaultTest, RejectsTextsWithoutPathOrValidFault) {
    for (const char* text : {"", "/a.txt", "=status:500", "/a.txt=", "/a.txt=status:5000", "/a.txt=bogus"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ScriptedFault::Parse(text).has_value());
    }
}

}  // namespace
}  // namespace tools
