#pragma once

#include <functional>
#include <string>

namespace Brul::SDKFramework {

// The channel's native SDK on iOS, installed by the hot-update code through
// BrulSDKPlatform. The json arguments are JSON texts with the iOS SDK's
// fields. Main thread.
class IIOSPlatformBridge {
public:
    virtual ~IIOSPlatformBridge() = default;

    virtual void CheckRecordEvent(int key, std::function<void(const std::string&)> callback) = 0;
    virtual void InitApp(const std::string& json) = 0;
    virtual void Login() = 0;
    virtual void Logout() = 0;
    virtual void SwitchAccount() = 0;
    virtual void Pay(const std::string& json) = 0;
    virtual void AdReport(const std::string& json) = 0;
    virtual void SetRoleInfo(const std::string& json) = 0;
    virtual void LoadAd(const std::string& json) = 0;
    virtual void ShowAd(const std::string& json) = 0;
    virtual void ExchangeGameProp(const std::string& code, const std::string& ext) = 0;
    virtual void VipWithCustomerMethod() = 0;
    virtual void EnterCommunity() = 0;
    virtual void EntryCustomerSmallProgramWithOrgId(const std::string& json) = 0;
    virtual void ShareImage(const std::string& json) = 0;
    virtual void ShareContent(const std::string& json) = 0;
    virtual void ShareToDouyinWithType(const std::string& json) = 0;
    virtual void ShareToThirdPlatform(const std::string& json) = 0;
    virtual void ShareMsgToWechatWithContent(const std::string& json) = 0;
    virtual void ShareImageToWechatWithImageData(const std::string& json) = 0;
    virtual void ShareLinkToWechatWithLink(const std::string& json) = 0;
    virtual void WechatShare(const std::string& json) = 0;
    virtual void AccountDelete() = 0;
    virtual void InitSDK() = 0;
    virtual void AccountManagerView() = 0;
    virtual void BindPlatform(const std::string& json) = 0;
    virtual void AFInvite(const std::string& json) = 0;
    virtual void AFOpenMiniGame(const std::string& json) = 0;
    virtual void GetMutualTaskProgress(const std::string& json) = 0;
    virtual void CommonCmdSeq(const std::string& json) = 0;
    virtual void AIHelper() = 0;
    virtual void UpdateAiHelpUserdata(const std::string& json) = 0;
    virtual void GetAIHelpUnreadMessages() = 0;
    virtual void SaveImageToGallery(const std::string& path) = 0;
    virtual void CallNativeMethod(const std::string& methodName, const std::string& param) = 0;
    virtual std::string CallNativeMethodWithReturn(const std::string& methodName,
                                                   const std::string& param) = 0;
    virtual void ExitGame() = 0;
    virtual std::string GetChannelType() = 0;
    virtual void SaveGameData(const std::string& key, const std::string& value) = 0;
    virtual std::string GetGameData(const std::string& key) = 0;
    virtual void ShowFloatBall() = 0;
    virtual void HintFloatBall() = 0;
    virtual void ShowFloatBallFunction(const std::string& type) = 0;
    virtual void QueryGameIndent(const std::string& gameOrderNum) = 0;
};

}  // namespace Brul::SDKFramework
