#include "SdkDemo.h"

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SDKFramework/Aot/Core/AotSdkMgr.h"
#include "SDKFramework/Aot/Core/BaseFuncPlugin.h"
#include "SDKFramework/Aot/Core/ISDKEventForwarder.h"
#include "SDKFramework/Aot/Core/SDKLocalEventMgr.h"
#include "SDKFramework/Aot/Core/SDKUtility.h"
#include "engine/FrameWait.h"
#include "engine/Log.h"
#include "engine/MainThreadContext.h"

namespace {

using Brul::SDKFramework::AotSdkMgr;
using Brul::SDKFramework::BaseFuncPlugin;
using Brul::SDKFramework::SDKLocalEventMgr;
using Brul::SDKFramework::SDKUtility;
using platform::engine::Log;

// The event id the sample gives its initApp call; the Java side answers with it.
constexpr int InitAppHashCode = 1001;

// What reached the main thread; shared with the posted work, which may outlive the task.
struct Answer {
    bool arrived = false;
    std::optional<std::string> message;
};

// Hands the answer to initApp from the Java thread it arrives on to the main thread; events of any other id
// or number of arguments are not the sample's.
class Forwarder : public Brul::SDKFramework::ISDKEventForwarder {
public:
    explicit Forwarder(std::shared_ptr<Answer> answer) : _answer(std::move(answer)) {}

    void Send(int eventId) override { Receive(eventId, {}); }
    void Send(int eventId, const std::any& arg1) override { Receive(eventId, {arg1}); }
    void Send(int eventId, const std::any& arg1, const std::any& arg2) override {
        Receive(eventId, {arg1, arg2});
    }
    void Send(int eventId, const std::any& arg1, const std::any& arg2, const std::any& arg3) override {
        Receive(eventId, {arg1, arg2, arg3});
    }
    void Send(int eventId, const std::any& arg1, const std::any& arg2, const std::any& arg3,
              const std::any& arg4) override {
        Receive(eventId, {arg1, arg2, arg3, arg4});
    }
    void Send(int eventId, const std::any& arg1, const std::any& arg2, const std::any& arg3,
              const std::any& arg4, const std::any& arg5) override {
        Receive(eventId, {arg1, arg2, arg3, arg4, arg5});
    }
    void Send(int eventId, const std::any& arg1, const std::any& arg2, const std::any& arg3,
              const std::any& arg4, const std::any& arg5, const std::any& arg6) override {
        Receive(eventId, {arg1, arg2, arg3, arg4, arg5, arg6});
    }

private:
    void Receive(int eventId, const std::vector<std::any>& args) {
        if (eventId != InitAppHashCode || args.size() != 1)
            return;
        auto message = std::any_cast<std::optional<std::string>>(args[0]);
        Log::Info("[EntryScene] 事件 " + std::to_string(eventId) + " 来自 Java 线程，转交主线程");
        platform::engine::MainThreadContext::Post([answer = _answer, message] {
            answer->message = message;
            answer->arrived = true;
        });
    }

    std::shared_ptr<Answer> _answer;
};

}  // namespace

platform::engine::Task<> RunSdkDemo() {
    Log::Info("[EntryScene] 向 SDK 管理器请求平台 SDK");
    auto manager = AotSdkMgr::Instance();
    manager->Start();
    manager->InitAndroidPlugin("SDK");
    Log::Info("[EntryScene] 渠道号: " + manager->GetChannelId().value_or("") +
              ", 隐私协议状态: " + std::to_string(manager->GetPrivacyAgreeStatus()));

    auto plugin = SDKUtility::Reflection::CreateInstance<BaseFuncPlugin>(
        "BrulSDK.Aot.Android", "Brul.SDKFramework.Platforms.Android.FuncPlugin");
    auto packageId = plugin ? plugin->GetPackageID().value_or("") : "";
    if (packageId.empty()) {
        Log::Info("[EntryScene] 没有 Java 侧 SDK，改用默认功能插件复制文本到剪贴板");
        BaseFuncPlugin::Create()->CopyTextToClipboard("BrulSDK demo");
        co_return;
    }
    Log::Info("[EntryScene] 包名: " + packageId);

    auto answer = std::make_shared<Answer>();
    SDKLocalEventMgr::SetForwarder(std::make_shared<Forwarder>(answer));
    Log::Info("[EntryScene] 调用 Java 插件方法 Device.initApp(" + std::to_string(InitAppHashCode) + ")");
    plugin->InitApp(InitAppHashCode, R"({"appName":"demo"})");
    auto mainThread = std::this_thread::get_id();
    // A plain pointer in the condition: the frame's `answer` keeps the state alive, and the condition
    // holds nothing that needs destroying.
    const Answer* received = answer.get();
    co_await platform::engine::WaitUntil([received] { return received->arrived; });
    Log::Info("[EntryScene] 主线程收到 Java 回调: " + answer->message.value_or("(null)") +
              (std::this_thread::get_id() == mainThread ? " (主线程)" : " (其他线程)"));
    SDKLocalEventMgr::Clear();
}
