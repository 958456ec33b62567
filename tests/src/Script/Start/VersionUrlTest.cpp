#include "Script/Start/VersionUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VersionUrlTest, UrlIsAnHttpsRootEndingInZubWithoutSlash) {
    const std::string& url = VersionUrl::Url;
    const std::string scheme = "https://", suffix = "/zub";
    ASSERT_GT(url.size(), scheme.size() + suffix.size());
    EXPECT_EQ(url.substr(0, scheme.size()), scheme);
    EXPECT_EQ(url.substr(url.size() - suffix.size()), suffix);
    auto host = url.substr(scheme.size(), url.size() - scheme.size() - suffix.size());
    EXPECT_EQ(host.find('/'), std::string::npos) << host;
    EXPECT_EQ(VersionUrl::Identifier, "com.fensdk.trelk.a1");
}

TEST(VersionUrlTest, ThePlayersOverrideReplacesTheRootUntilReset) {
    const std::string builtIn = VersionUrl::Url;
    VersionUrl::OverrideUrl("http://127.0.0.1:8080/zub");
    EXPECT_EQ(VersionUrl::Url, "http://127.0.0.1:8080/zub");
    VersionUrl::ResetForTests();
    EXPECT_EQ(VersionUrl::Url, builtIn);
}

}  // namespace
