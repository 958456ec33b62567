#include "SDKFramework/Aot/Core/BrulSDKPlatform.h"
#include "SDKFramework/Aot/Core/NullIOSPlatformBridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Brul::SDKFramework {

namespace {

class Bridge : public NullIOSPlatformBridge {
public:
    void Login() override { ++logins; }
    std::string GetChannelType() override { return "ios-channel"; }

    int logins = 0;
};

TEST(BrulSDKPlatformTest, DefaultBridgeDoesNothingAndComesBackAfterAnInstalledOne) {
    IIOSPlatformBridge& empty = BrulSDKPlatform::IOSBridge();
    EXPECT_EQ(empty.GetGameData("any"), "");
    EXPECT_EQ(empty.GetChannelType(), "");
    EXPECT_EQ(empty.CallNativeMethodWithReturn("m", "p"), "");
    bool called = false;
    empty.CheckRecordEvent(1, [&](const std::string&) { called = true; });
    empty.Login();
    EXPECT_FALSE(called);

    auto bridge = std::make_shared<Bridge>();
    BrulSDKPlatform::SetIOSBridge(bridge);
    BrulSDKPlatform::IOSBridge().Login();
    EXPECT_EQ(bridge->logins, 1);
    EXPECT_EQ(BrulSDKPlatform::IOSBridge().GetChannelType(), "ios-channel");

    BrulSDKPlatform::SetIOSBridge(nullptr);
    EXPECT_EQ(&BrulSDKPlatform::IOSBridge(), &empty);
}

}  // namespace

}  // namespace Brul::SDKFramework
