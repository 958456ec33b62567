/*
 * Tests how AotSdkMgr chooses its SDK object and passes calls on to it. Start maps the engine's
 * platform to a module and class name, has SDKUtility create that class from the Registry, and
 * falls back to a plain AotBaseSdk when this fails. The fakes here are registered under the real
 * Android class name, so the manager finds them by name alone. Registry, singletons and reflection
 * helper are static state, so the fixture resets them around each case.
 */
#include "SDKFramework/Aot/Core/AotSdkMgr.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SDKFramework/Aot/Core/BrulVersionUtilAot.h"
#include "SDKFramework/Aot/Core/CoreTypes.h"
#include "SDKFramework/Aot/Core/SDKUtility.h"
#include "SDKFramework/Aot/Core/SingletonMgr.h"
#include "engine/EngineSettings.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace Brul::SDKFramework {

namespace {

using platform::engine::EngineSettings;
using platform::engine::LogCapture;
using platform::engine::LogLevel;
using platform::engine::RuntimePlatform;
using platform::reflection::Registry;

// What the fake SDK was asked to do, in order. It is global because the manager creates the fake
// itself, and SetUp empties it for each case.
std::vector<std::string> calls;

// Stands in for the Android implementation.
class FakeAndroidSdk : public AotBaseSdk {
public:
    using AotBaseSdk::CallMethod;
    // Notes the method name and the number of arguments: login with two arguments becomes
    // "login/2".
    void CallMethod(const std::string& methodName, const platform::reflection::Arguments& args) override {
        calls.push_back(methodName + "/" + std::to_string(args.size()));
    }
    std::optional<std::string> GetChannelId() override { return "channel-7"; }
    void InitAndroidPlugin(const std::string& key) override { calls.push_back("init " + key); }
    int GetPrivacyAgreeStatus() override { return 2; }

protected:
    void InitSelf() override { calls.push_back("InitSelf"); }
    // Chooses the answer by the type the caller asked for: 11 for int, "text" for anything else.
    // The method name matters only for "fail", which throws before the type is looked at.
    std::any CallMethodWithResult(const std::string& methodName, const platform::reflection::Arguments&,
                                  const std::type_info& resultType) override {
        if (methodName == "fail")
            throw std::runtime_error("sdk failed");
        if (resultType == typeid(int))
            return 11;
        return std::string("text");
    }
};

class FailingSdk : public AotBaseSdk {
protected:
    // Throws while the object is still being created, so the manager never receives one.
    void InitSelf() override { throw std::runtime_error("no bridge"); }
};

class AotSdkMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        // The registry must be emptied before the core types go in below, or the reset would
        // remove them again.
        Registry::ResetForTests();
        SDKUtility::Reflection::ResetForTests();
        SingletonMgr::ResetForTests();
        RegisterCoreTypes(Registry::AddModule("BrulSDK.Aot.Core"));
    }
    void TearDown() override {
        // Singletons are released while the types are still registered. The registry is emptied
        // last.
        SingletonMgr::Release();
        SingletonMgr::ResetForTests();
        SDKUtility::Reflection::ResetForTests();
        Registry::ResetForTests();
    }
    // Both fakes take the same full name, so a case can register only one of them. The factory
    // goes through AotBaseSdk::Create, which is how InitSelf comes to run.
    void RegisterAndroid(bool failing = false) {
        auto& module = Registry::AddModule("BrulSDK.Aot.Android");
        if (failing)
            module.AddType<FailingSdk>("Brul.SDKFramework.Aot.Android.AotAndroidSdk")
                .Base<AotBaseSdk>()
                .Factory(&AotBaseSdk::Create<FailingSdk>);
        else
            module.AddType<FakeAndroidSdk>("Brul.SDKFramework.Aot.Android.AotAndroidSdk")
                .Base<AotBaseSdk>()
                .Factory(&AotBaseSdk::Create<FakeAndroidSdk>);
    }
    // Describes a manager that has no SDK object, before Start or after Release. The channel id
    // tells the two states apart: nullopt without an object, "" from the fallback base.
    static void ExpectNoSdkObject(AotSdkMgr& manager) {
        EXPECT_EQ(manager.GetChannelId(), std::nullopt);
        EXPECT_EQ(manager.GetPrivacyAgreeStatus(), 0);
        EXPECT_FALSE(manager.IsInitSDKSuccessed());
        EXPECT_EQ(manager.CallMethod<int>("any", {}), 0);
        EXPECT_EQ(manager.CallMethod<std::optional<std::string>>("any", {}), std::nullopt);
        EXPECT_NO_THROW(manager.CallMethod("any", {1}));
        EXPECT_NO_THROW(manager.InitAndroidPlugin("key"));
    }

    platform::engine::EngineTestScope scope;
    LogCapture log;
};

TEST_F(AotSdkMgrTest, BeforeStartAndAfterReleaseEveryCallGivesItsDefault) {
    auto manager = TSDKSingleton<AotSdkMgr>::Instance();
    // Asking for the instance also enters it in SingletonMgr under its full type name.
    EXPECT_EQ(SingletonMgr::PublicGetSingleton("Brul.SDKFramework.AotSdkMgr"), manager);
    ExpectNoSdkObject(*manager);

    EngineSettings::Current().platform = RuntimePlatform::LinuxPlayer;
    manager->Start();
    EXPECT_EQ(manager->GetChannelId(), "");
    manager->Release();
    // Release removes the singleton from both places, but the shared pointer held here keeps the
    // old manager alive. It can still be called and answers with defaults.
    EXPECT_FALSE(AotSdkMgr::IsValid());
    EXPECT_EQ(SingletonMgr::PublicGetSingleton("Brul.SDKFramework.AotSdkMgr"), nullptr);
    ExpectNoSdkObject(*manager);
    // The next request builds a new manager. The old one still exists, so the two addresses must
    // differ.
    EXPECT_NE(TSDKSingleton<AotSdkMgr>::Instance(), manager);
    EXPECT_TRUE(calls.empty());
}

TEST_F(AotSdkMgrTest, OtherPlatformsUseTheBaseWithoutACreationAttempt) {
    // Registered on purpose, to show that it is not picked on Linux.
    RegisterAndroid();
    EngineSettings::Current().platform = RuntimePlatform::LinuxPlayer;
    auto manager = AotSdkMgr::Instance();
    manager->Start();
    // The whole log is compared: empty names and no second line mean that no creation was
    // attempted.
    EXPECT_EQ(log.Lines(),
              (std::vector<platform::engine::LogLine>{
                  {LogLevel::Info, "[AotSdkMgr] Start, platform=Linux, assemblyName=, className="}}));
    EXPECT_EQ(manager->GetChannelId(), "");
    EXPECT_EQ(manager->GetPrivacyAgreeStatus(), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(AotSdkMgrTest, MissingImplementationsFallBackToTheBase) {
    struct Case {
        RuntimePlatform platform;
        const char* name;
        const char* assembly;
        const char* className;
    };
    const Case cases[] = {
        {RuntimePlatform::IPhonePlayer, "iOS", "BrulSDK.Aot.iOS", "Brul.SDKFramework.AotIosSdk"},
        {RuntimePlatform::WebGLPlayer, "WebGL", "BrulSDK.Aot.Wx", "Brul.SDKFramework.AotWxSdk"},
        {RuntimePlatform::Android, "Android", "BrulSDK.Aot.Android",
         "Brul.SDKFramework.Aot.Android.AotAndroidSdk"},
    };
    for (const auto& c : cases) {
        // Each round compares the whole log, so the lines of the previous platform have to go. The
        // manager is not released between rounds, so Start also has to replace the object from the
        // round before.
        log.Clear();
        EngineSettings::Current().platform = c.platform;
        auto manager = AotSdkMgr::Instance();
        manager->Start();
        const std::string className = c.className;
        // The order follows the path of the failure: the manager names its choice, the type lookup
        // fails, creation gets no type, and the manager reports the fallback.
        EXPECT_EQ(log.Lines(),
                  (std::vector<platform::engine::LogLine>{
                      {LogLevel::Info, std::string("[AotSdkMgr] Start, platform=") + c.name +
                                           ", assemblyName=" + c.assembly + ", className=" + className},
                      {LogLevel::Warning,
                       "[SDKUtility.Reflection] Type " + className + " not found in assembly " + c.assembly},
                      {LogLevel::Info, "[SDKUtility.Reflection] CreateInstance resolve type null "},
                      {LogLevel::Error,
                       "[AotSdkMgr] Created " + className + " failed, using fallback AotBaseSdk"}}))
            << c.name;
        EXPECT_EQ(manager->GetChannelId(), "") << c.name;
    }
}

TEST_F(AotSdkMgrTest, AnImplementationThatFailsToInitialiseFallsBack) {
    RegisterAndroid(true);
    EngineSettings::Current().platform = RuntimePlatform::Android;
    auto manager = AotSdkMgr::Instance();
    manager->Start();
    auto errors = log.Texts(LogLevel::Error);
    // Stops the case here if the count is wrong, as the lines below index both entries.
    ASSERT_EQ(errors.size(), 2u);
    // Only the beginning is compared, so text after the exception's message does not matter.
    EXPECT_TRUE(
        errors[0].starts_with("[SDKUtility.Reflection] Activator failed for AotAndroidSdk: "
                              "std::runtime_error: no bridge"))
        << errors[0];
    EXPECT_EQ(
        errors[1],
        "[AotSdkMgr] Created Brul.SDKFramework.Aot.Android.AotAndroidSdk failed, using fallback AotBaseSdk");
    EXPECT_EQ(manager->GetChannelId(), "");
}

TEST_F(AotSdkMgrTest, AndroidImplementationIsFoundByNameAndServesEveryCall) {
    RegisterAndroid();
    EngineSettings::Current().platform = RuntimePlatform::Android;
    auto manager = AotSdkMgr::Instance();
    manager->Start();
    EXPECT_EQ(log.Texts(LogLevel::Info).back(),
              "[AotSdkMgr] Created Brul.SDKFramework.Aot.Android.AotAndroidSdk success");
    // InitSelf ran exactly once, during Start and ahead of any other call.
    EXPECT_EQ(calls, std::vector<std::string>{"InitSelf"});
    EXPECT_EQ(manager->GetChannelId(), "channel-7");
    EXPECT_EQ(manager->GetPrivacyAgreeStatus(), 2);
    // The fake does not override this one, so the answer is the base's.
    EXPECT_FALSE(manager->IsInitSDKSuccessed());
    EXPECT_EQ(manager->CallMethod<int>("count", {}), 11);
    EXPECT_EQ(manager->CallMethod<std::string>("name", {}), "text");
    // An error thrown by the SDK passes through the manager unchanged and is not turned into a
    // default.
    EXPECT_THROW(manager->CallMethod<int>("fail", {}), std::runtime_error);
    manager->CallMethod("login", {1, 2});
    manager->InitAndroidPlugin("SDK");
    // Only InitSelf, the call without a result and InitAndroidPlugin write to the list, so the
    // queries in between leave no entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"InitSelf", "login/2", "init SDK"}));

    // Release of all singletons reaches the manager's own release.
    SingletonMgr::Release();
    EXPECT_FALSE(AotSdkMgr::IsValid());
    // The manager let go of its SDK object: the channel id is nullopt again, no longer
    // "channel-7".
    ExpectNoSdkObject(*manager);
}

TEST(BrulVersionUtilAotTest, VersionIsOne) {
    EXPECT_EQ(BrulVersionUtilAot::getVersion(), 1);
}

}  // namespace

}  // namespace Brul::SDKFramework
