/*
 * Tests the Android SDK against a Java test VM, in both directions. Calls go from AotSdkMgr
 * through the SDK object and the bridge manager to a Java plugin; messages come back on a Java
 * thread through a callback to the forwarder set in SDKLocalEventMgr. The bridge is opened twice:
 * Start opens a first handle, which serves the device plugin, and InitAndroidPlugin a second one,
 * which serves the channel plugin. TakeCalls empties the Java side's record, so each check on it
 * covers only what happened since the one before.
 */
#include "SDKFramework/Aot/Android/AotAndroidSdk.h"

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "AndroidFixture.h"
#include "SDKFramework/Aot/Android/AotMessageCallBack.h"
#include "SDKFramework/Aot/Core/AotSdkMgr.h"
#include "engine/EngineSettings.h"
#include "java/JavaError.h"

namespace Brul::SDKFramework::Aot::Android {

namespace {

using platform::engine::LogLevel;

// Records one-argument events, with the thread they came on.
struct Forwarder : ISDKEventForwarder {
    // Bridge messages arrive as an id with one argument, so the overloads for other counts stay
    // empty.
    void Send(int) override {}
    void Send(int id, const std::any& arg) override {
        // Messages come in on a Java thread while the vectors belong to the test. The guard also
        // releases the mutex when the failure below is thrown.
        std::lock_guard lock(mutex);
        if (fail)
            throw std::runtime_error("forwarder failed");
        // any_cast needs the exact type: the argument must hold an optional string, and a plain
        // std::string inside it would throw.
        events.emplace_back(id, std::any_cast<std::optional<std::string>>(arg));
        threads.push_back(std::this_thread::get_id());
    }
    void Send(int, const std::any&, const std::any&) override {}
    void Send(int, const std::any&, const std::any&, const std::any&) override {}
    void Send(int, const std::any&, const std::any&, const std::any&, const std::any&) override {}
    void Send(int, const std::any&, const std::any&, const std::any&, const std::any&,
              const std::any&) override {}
    void Send(int, const std::any&, const std::any&, const std::any&, const std::any&, const std::any&,
              const std::any&) override {}

    std::mutex mutex;
    std::vector<std::pair<int, std::optional<std::string>>> events;
    std::vector<std::thread::id> threads;
    bool fail = false;
};

class AotAndroidSdkTest : public AndroidFixture {
protected:
    // The platform has to be set before Start, which picks the implementation by it.
    std::shared_ptr<AotSdkMgr> StartManager() {
        platform::engine::EngineSettings::Current().platform = platform::engine::RuntimePlatform::Android;
        auto manager = AotSdkMgr::Instance();
        manager->Start();
        return manager;
    }
};

TEST_F(AotAndroidSdkTest, StartCreatesTheAndroidSdkThroughTheFirstHandle) {
    auto manager = StartManager();
    EXPECT_TRUE(log.Contains("[AotSdkMgr] Created Brul.SDKFramework.Aot.Android.AotAndroidSdk success"));
    EXPECT_EQ(TakeCalls(), "getInstance;setMessageCallback;getPlugin(Device)");

    // Before InitAndroidPlugin only the device plugin answers.
    EXPECT_EQ(manager->GetChannelId(), "channel-1");
    EXPECT_EQ(manager->GetPrivacyAgreeStatus(), 0);
    EXPECT_EQ(manager->CallMethod<int>("getPrivacyAgreeStatus", {}), 0);
    EXPECT_EQ(manager->CallMethod<std::optional<std::string>>("getName", {}), std::nullopt);
    manager->CallMethod("login", {std::string("a"), 1});
    EXPECT_FALSE(manager->IsInitSDKSuccessed());
    // Of all the calls above only this one reached Java. The others found no channel plugin and
    // were answered with defaults on the C++ side.
    EXPECT_EQ(TakeCalls(), "getChannelId");
}

TEST_F(AotAndroidSdkTest, InitAndroidPluginOpensTheSecondHandleAndServesTheChannelPlugin) {
    auto manager = StartManager();
    // Discards the calls made by Start, so the next check sees those of InitAndroidPlugin alone.
    TakeCalls();
    manager->InitAndroidPlugin("SDK");
    EXPECT_EQ(TakeCalls(), "getInstance;setMessageCallback;getPlugin(SDK)");
    EXPECT_EQ(manager->GetPrivacyAgreeStatus(), 1);
    EXPECT_EQ(manager->CallMethod<std::string>("getName", {}), "SDK");
    // A Java null text is absent, not "".
    EXPECT_EQ(manager->CallMethod<std::optional<std::string>>("getNothing", {}), std::nullopt);
    // Asked for as a plain string, the same null turns into "", so only the optional form can tell
    // the two apart.
    EXPECT_EQ(manager->CallMethod<std::string>("getNothing", {}), "");
    manager->CallMethod("login", {std::string("a"), 2});
    // getName and getNothing were called too, but the Java plugin does not record them.
    EXPECT_EQ(TakeCalls(), "SDK.getPrivacyAgreeStatus;SDK.login(a,2)");
    EXPECT_THROW(manager->CallMethod("fail", {}), platform::java::JavaError);

    // A second key replaces the plugin; an unknown one leaves none.
    manager->InitAndroidPlugin("Other");
    EXPECT_EQ(manager->CallMethod<std::string>("getName", {}), "Other");
    manager->InitAndroidPlugin("Missing");
    EXPECT_EQ(manager->GetPrivacyAgreeStatus(), 0);
    EXPECT_EQ(manager->CallMethod<std::string>("getName", {}), "");
    // Each InitAndroidPlugin goes through the whole opening again, even for a key that Java does
    // not know.
    EXPECT_EQ(TakeCalls(),
              "getInstance;setMessageCallback;getPlugin(Other);getInstance;setMessageCallback;"
              "getPlugin(Missing)");
}

TEST_F(AotAndroidSdkTest, MessagesFromAJavaThreadReachTheForwarder) {
    auto manager = StartManager();
    // Needed for forwarding: this installs the second handle's callback in place of the first one,
    // which would only log.
    manager->InitAndroidPlugin("SDK");
    auto forwarder = std::make_shared<Forwarder>();
    SDKLocalEventMgr::SetForwarder(forwarder);

    EXPECT_EQ(SendFromJava(-5, std::string("x")), "");
    EXPECT_EQ(log.Texts(LogLevel::Info).back(), "Android发给Unity的消息处理回调: hashCode=-5 message=x");
    // A null message stays absent.
    EXPECT_EQ(SendFromJava(6, {}), "");
    EXPECT_EQ(log.Texts(LogLevel::Info).back(), "Android发给Unity的消息处理回调: hashCode=6 message=");
    EXPECT_EQ(forwarder->events,
              (std::vector<std::pair<int, std::optional<std::string>>>{{-5, "x"}, {6, std::nullopt}}));
    ASSERT_EQ(forwarder->threads.size(), 2u);
    // The forwarder runs directly on the Java thread and is not moved to the thread of the test.
    EXPECT_NE(forwarder->threads[0], std::this_thread::get_id());

    // The forwarder's error goes back to the Java side's call.
    forwarder->fail = true;
    EXPECT_EQ(SendFromJava(1, std::string("y")), "forwarder failed");

    // Without a forwarder the message is logged and dropped.
    SDKLocalEventMgr::Clear();
    log.Clear();
    EXPECT_EQ(SendFromJava(2, std::string("z")), "");
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Android发给Unity的消息处理回调: hashCode=2 message=z"});
}

// Without InitAndroidPlugin the first handle's callback is still in place. It writes its own log
// text and leaves the forwarder alone, although one is set.
TEST_F(AotAndroidSdkTest, TheFirstHandlesCallbackOnlyLogs) {
    StartManager();
    auto forwarder = std::make_shared<Forwarder>();
    SDKLocalEventMgr::SetForwarder(forwarder);
    log.Clear();
    EXPECT_EQ(SendFromJava(3, std::string("y")), "");
    EXPECT_TRUE(forwarder->events.empty());
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"AotMessageCallBack的消息处理回调: hashCode=3 message=y"});
}

TEST_F(AotAndroidSdkTest, AFailedFirstOpeningIsNotRetriedAndTheManagerFallsBack) {
    // The second argument makes the Java getInstance fail.
    ResetJava("Device", true);
    EXPECT_THROW(AotUnityBridgeMgr::Instance(), platform::java::JavaError);
    // The first call threw, yet this one returns a manager that has no plugins. The single
    // getInstance in the record shows that Java was not asked again.
    auto& manager = AotUnityBridgeMgr::Instance();
    EXPECT_FALSE(manager->AotGetPluginObj("Device"));
    EXPECT_EQ(TakeCalls(), "getInstance");

    // Forgets the failed manager, so that the opening fails once more, this time while the SDK
    // object is being created.
    AotUnityBridgeMgr::ResetForTests();
    auto sdkManager = StartManager();
    EXPECT_TRUE(
        log.ContainsPrefix("[SDKUtility.Reflection] Activator failed for AotAndroidSdk: "
                           "platform::java::JavaError: java.lang.IllegalStateException: bridge unavailable"));
    // The fallback object answers "", where the device plugin would have given "channel-1".
    EXPECT_EQ(sdkManager->GetChannelId(), "");
}

// The first handle works as soon as the manager exists. The second gives nothing until
// InitUnityBridge, and after that still nothing for an unknown name.
TEST_F(AotAndroidSdkTest, PluginsThroughTheSecondHandleNeedInitUnityBridge) {
    auto& manager = AotUnityBridgeMgr::Instance();
    EXPECT_FALSE(manager->GetPluginObj("Device"));
    EXPECT_TRUE(manager->AotGetPluginObj("Device"));
    manager->InitUnityBridge();
    EXPECT_TRUE(manager->GetPluginObj("Device"));
    EXPECT_FALSE(manager->GetPluginObj("Nothing"));
}

TEST_F(AotAndroidSdkTest, SettingOnInitCompleteRunsNothing) {
    AotMessageCallBack callback;
    int runs = 0;
    callback.SetOnInitComplete([&](bool) { ++runs; });
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(callback.GetOnInitComplete());
    // The stored function is kept intact and runs only when the caller invokes it.
    callback.GetOnInitComplete()(true);
    EXPECT_EQ(runs, 1);
}

}  // namespace

}  // namespace Brul::SDKFramework::Aot::Android
