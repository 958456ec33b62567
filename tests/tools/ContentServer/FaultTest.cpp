/*
 * Checks how Fault::Parse turns command line text into a Fault. Accepted texts are compared with
 * faults built through the factory functions, so both ways must agree on defaults such as a cut
 * without a size. Any other text must give an empty result instead of a nearby guess.
 */
#include "ContentServer/Fault.h"

#include <gtest/gtest.h>

#include <string>

namespace tools {
namespace {

using namespace std::chrono_literals;

TEST(FaultTest, ParsesTheCommandLineForms) {
    // A bare number after the fail-next count is short for a status, so fail-next:3:500 equals
    // Status(500).Times(3). A delay without a unit is in milliseconds. In a redirect, everything
    // after the status is the location, so its own colons survive.
    const std::pair<std::string, Fault> cases[] = {
        {"status:500", Fault::Status(500)},
        {"status:404", Fault::Status(404)},
        {"stall", Fault::Stall()},
        {"cut", Fault::Cut()},
        {"cut:100", Fault::Cut(100)},
        {"cut:0", Fault::Cut(0)},
        {"slow:50ms", Fault::Slow(50ms)},
        {"slow:50", Fault::Slow(50ms)},
        {"slow:0ms:1", Fault::Slow(0ms, 1)},
        {"slow:20ms:4096", Fault::Slow(20ms, 4096)},
        {"fail-next:3:500", Fault::Status(500).Times(3)},
        {"fail-next:1:status:503", Fault::Status(503).Times(1)},
        {"fail-next:2:cut", Fault::Cut().Times(2)},
        {"fail-next:2:cut:7", Fault::Cut(7).Times(2)},
        {"fail-next:4:stall", Fault::Stall().Times(4)},
        {"fail-next:1:slow:5ms:10", Fault::Slow(5ms, 10).Times(1)},
        {"redirect:302", Fault::Redirect(std::nullopt)},
        {"redirect:301:/moved.txt", Fault::Redirect("/moved.txt", 301)},
        {"redirect:307:http://127.0.0.1:9/a:b", Fault::Redirect("http://127.0.0.1:9/a:b", 307)},
        {"fail-next:1:redirect:308:/x", Fault::Redirect("/x", 308).Times(1)},
    };
    for (const auto& [faultText, expected] : cases) {
        SCOPED_TRACE(faultText);
        auto fault = Fault::Parse(faultText);
        // Stops here on an empty result, which the next line would otherwise dereference.
        ASSERT_TRUE(fault.has_value());
        EXPECT_TRUE(*fault == expected);
    }
}

TEST(FaultTest, RejectsOtherTexts) {
    // The texts probe the edges: a status must have three digits, a redirect needs a redirect
    // status, and a location may be left out but not empty. Counts and chunk sizes start at 1,
    // fail-next cannot be nested, trailing characters are refused, and letter case matters.
    for (const char* faultText : {"",
                                  "status",
                                  "status:",
                                  "status:99",
                                  "status:1000",
                                  "status:5x",
                                  "stall:1",
                                  "cut:",
                                  "cut:-1",
                                  "slow",
                                  "slow:",
                                  "slow:fast",
                                  "slow:10s",
                                  "slow:10ms:0",
                                  "slow:10ms:",
                                  "fail-next:3",
                                  "fail-next:0:500",
                                  "fail-next:x:500",
                                  "fail-next:2:50",
                                  "fail-next:2:fail-next:1:500",
                                  "fail-next:2:",
                                  "refuse",
                                  "redirect",
                                  "redirect:",
                                  "redirect:200:/x",
                                  "redirect:400:/x",
                                  "redirect:302:",
                                  "STATUS:500"}) {
        SCOPED_TRACE(faultText);
        EXPECT_FALSE(Fault::Parse(faultText).has_value());
    }
}

}  // namespace
}  // namespace tools
