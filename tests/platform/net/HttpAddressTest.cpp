/*
 * Checks the helpers that classify an address by its scheme and prepare it for sending. The scheme
 * tests decide which addresses count as HTTP; the encoding tests show that spaces are escaped in
 * the path and query, kept in the authority and dropped at both ends.
 */
#include "net/HttpAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::net {
namespace {

struct SchemeCase {
    std::string name;
    std::string address;
    bool isHttp;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const SchemeCase& scheme, std::ostream* out) {
    *out << scheme.name;
}

class IsHttpAddressTest : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(IsHttpAddressTest, AcceptsOnlyHttpAndHttps) {
    EXPECT_EQ(IsHttpAddress(GetParam().address), GetParam().isHttp);
}

// NoSlashes fails because the two slashes belong to what is matched. LeadingSpaces passes, in line
// with EncodeForWire, which drops such spaces before sending.
INSTANTIATE_TEST_SUITE_P(Cases, IsHttpAddressTest,
                         ::testing::Values(SchemeCase{"Http", "http://cdn.test/root", true},
                                           SchemeCase{"Https", "https://cdn.test/root", true},
                                           SchemeCase{"UpperCase", "HTTPS://cdn.test", true},
                                           SchemeCase{"File", "file:///etc/passwd", false},
                                           SchemeCase{"AbsolutePath", "/etc/passwd", false},
                                           SchemeCase{"RelativePath", "etc/passwd", false},
                                           SchemeCase{"Empty", "", false},
                                           SchemeCase{"Ftp", "ftp://cdn.test", false},
                                           SchemeCase{"NoSlashes", "http:cdn.test", false},
                                           SchemeCase{"LeadingSpaces", "  http://cdn.test", true}),
                         [](const auto& info) { return info.param.name; });

// The content system strips "file://" through this check: any letter case, nothing else.
TEST(HasSchemeTest, MatchesTheSchemeInAnyLetterCase) {
    EXPECT_TRUE(HasScheme("file:///tmp/a", "file://"));
    EXPECT_TRUE(HasScheme("FILE:///tmp/a", "file://"));
    EXPECT_FALSE(HasScheme("file:/tmp/a", "file://"));
    // The scheme counts only at the start of the address, not further in.
    EXPECT_FALSE(HasScheme("/tmp/file://", "file://"));
}

TEST(EncodeForWireTest, LeavesTheAuthorityAlone) {
    // The authority ends at the first slash after the host, so the space in "user name" stays
    // while the one in the path becomes %20.
    EXPECT_EQ(EncodeForWire("http://user name@host/a b"), "http://user name@host/a%20b");
    // Without a path the authority ends at the question mark.
    EXPECT_EQ(EncodeForWire("http://host?q=a b"), "http://host?q=a%20b");
    // A file address with three slashes has an empty authority, so its path is encoded from the
    // third slash on.
    EXPECT_EQ(EncodeForWire("file:///tmp/a b"), "file:///tmp/a%20b");
}

TEST(EncodeForWireTest, DropsSpacesAroundTheAddress) {
    EXPECT_EQ(EncodeForWire("  http://host/a b  "), "http://host/a%20b");
    EXPECT_EQ(EncodeForWire("   "), "");
}

}  // namespace
}  // namespace platform::net
