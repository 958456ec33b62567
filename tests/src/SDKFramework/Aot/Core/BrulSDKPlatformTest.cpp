#include "SDKFramework/Aot/Core/BrulSDKPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Brul::SDKFramework {

namespace {

class Bridge : public IIOSPlatformBridge {
public:
    void CheckRecordEvent(int, std::function<void(const std::string&)>) override {}
    void InitApp(const std::string&) override {}
    void Login() override { ++logins; }
    void Logout() override {}
    void SwitchAccount() override {}
    void Pay(const std::string&) override {}
    void AdReport(const std::string&) override {}
    void SetRoleInfo(const std::string&) override {}
    void LoadAd(const std::string&) override {}
    void ShowAd(const std::string&) override {}
    void ExchangeGameProp(const std::string&, const std::string&) override {}
    void VipWithCustomerMethod() override {}
    void EnterCommunity() override {}
    void EntryCustomerSmallProgramWithOrgId(const std::string&) override {}
    void ShareImage(const std::string&) override {}
    void ShareContent(const std::string&) override {}
    void ShareToDouyinWithType(const std::string&) override {}
    void ShareToThirdPlatform(const std::string&) override {}
    void ShareMsgToWechatWithContent(const std::string&) override {}
    void ShareImageToWechatWithImageData(const std::string&) override {}
    void ShareLinkToWechatWithLink(const std::string&) override {}
    void WechatShare(const std::string&) override {}
    void AccountDelete() override {}
    void InitSDK() override {}
    void AccountManagerView() override {}
    void BindPlatform(const std::string&) override {}
    void AFInvite(const std::string&) override {}
    void AFOpenMiniGame(const std::string&) override {}
    void GetMutualTaskProgress(const std::string&) override {}
    void CommonCmdSeq(const std::string&) override {}
    void AIHelper() override {}
    void UpdateAiHelpUserdata(const std::string&) override {}
    void GetAIHelpUnreadMessages() override {}
    void SaveImageToGallery(const std::string&) override {}
    void CallNativeMethod(const std::string&, const std::string&) override {}
    std::string CallNativeMethodWithReturn(const std::string&, const std::string&) override { return "native"; }
    void ExitGame() override {}
    std::string GetChannelType() override { return "ios-channel"; }
    void SaveGameData(const std::string&, const std::string&) override {}
    std::string GetGameData(const std::string&) override { return "data"; }
    void ShowFloatBall() override {}
    void HintFloatBall() override {}
    void ShowFloatBallFunction(const std::string&) override {}
    void QueryGameIndent(const std::string&) override {}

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
