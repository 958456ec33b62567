#include "Script/Start/RemoteConfig.h"

#include <gtest/gtest.h>

namespace {

TEST(RemoteConfigTest, PathIsXxxUntilSet) {
    EXPECT_EQ(QelConfig::RemoteConfig::Path, "xxx");
    QelConfig::RemoteConfig::Path = "base/ver12";
    QelConfig::RemoteConfig::ResetForTests();
    EXPECT_EQ(QelConfig::RemoteConfig::Path, "xxx");
}

}  // namespace
