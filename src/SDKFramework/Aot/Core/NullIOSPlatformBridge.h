#pragma once

#include <functional>
#include <string>

#include "SDKFramework/Aot/Core/IIOSPlatformBridge.h"

namespace Brul::SDKFramework {

// The do-nothing iOS bridge: every operation does nothing; those with a result
// give "". Platform bridges may derive from it to override only what they serve.
class NullIOSPlatformBridge : public IIOSPlatformBridge {
public:
    void CheckRecordEvent(int, std::function<void(const std::string&)>) override {}
    void InitApp(const std::string&) override {}
    void Login() override {}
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
    std::string CallNativeMethodWithReturn(const std::string&, const std::string&) override { return ""; }
    void ExitGame() override {}
    std::string GetChannelType() override { return ""; }
    void SaveGameData(const std::string&, const std::string&) override {}
    std::string GetGameData(const std::string&) override { return ""; }
    void ShowFloatBall() override {}
    void HintFloatBall() override {}
    void ShowFloatBallFunction(const std::string&) override {}
    void QueryGameIndent(const std::string&) override {}
};

}  // namespace Brul::SDKFramework
