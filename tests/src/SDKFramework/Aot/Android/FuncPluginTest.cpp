/*
 * Checks which FuncPlugin operations reach Java and what they return when they cannot. The plugin
 * picks up its Java objects, Device and Func, through the second bridge handle when it
 * initialises, so the order of InitUnityBridge and OnInit decides whether calls get through. Notch
 * height is worked out from engine settings alone.
 */
#include "SDKFramework/Aot/Android/FuncPlugin.h"

#include "AndroidFixture.h"
#include "engine/Clipboard.h"
#include "engine/EngineSettings.h"

namespace Brul::SDKFramework::Platforms::Android {

namespace {

using platform::engine::EngineSettings;

class FuncPluginTest : public Aot::Android::AndroidFixture {
protected:
    // The last check shows that none of these calls reached Java. Callers must therefore empty the
    // record first.
    static void ExpectDefaults(FuncPlugin& plugin) {
        EXPECT_EQ(plugin.GetChannelId(), "");
        EXPECT_EQ(plugin.GetPackageID(), "");
        EXPECT_EQ(plugin.GetDeviceId(), "");
        EXPECT_EQ(plugin.GetXmlData("Publisher"), "");
        plugin.InitApp(1, "{}");
        plugin.CopyTextToClipboard("text");
        plugin.SaveImage("a.png");
        EXPECT_EQ(TakeCalls(), "");
    }
};

TEST_F(FuncPluginTest, BeforeTheSecondHandleEveryJavaOperationGivesItsDefault) {
    auto plugin = BaseFuncPlugin::Create<FuncPlugin>();
    TakeCalls();
    ExpectDefaults(*plugin);
    EXPECT_EQ(plugin->GetNetworktype(), "");
    EXPECT_EQ(plugin->GetAppVer(), "");

    Aot::Android::AotUnityBridgeMgr::Instance()->InitUnityBridge();
    // The plugin was created before the second handle was open and found no Java objects then, so
    // it has to initialise again.
    plugin->OnInit();
    TakeCalls();
    EXPECT_EQ(plugin->GetChannelId(), "channel-1");
    EXPECT_EQ(plugin->GetPackageID(), "com.brulgame.demo");
    EXPECT_EQ(plugin->GetDeviceId(), "device-9");
    EXPECT_EQ(plugin->GetXmlData("Publisher"), "xml:Publisher");
    // An empty key is still passed to Java, whose null answer comes back as nullopt. Without the
    // Java plugin the result is "" instead.
    EXPECT_EQ(plugin->GetXmlData(""), std::nullopt);
    plugin->InitApp(7, "{\"a\":1}");
    plugin->CopyTextToClipboard("copied");
    plugin->SaveImage("shot.png");
    EXPECT_EQ(TakeCalls(),
              "getChannelId;getPackageID;getDeviceId;getXmlData(Publisher);getXmlData();initApp(7,{\"a\":1});"
              "copyTextToClipboard(copied);saveImage(shot.png)");

    plugin->Release();
    ExpectDefaults(*plugin);
}

// Only the device id comes from the Device object. XML data, clipboard and image saving need Func,
// so they do nothing here and leave no record.
TEST_F(FuncPluginTest, DeviceWithoutFuncServesOnlyTheDeviceOperations) {
    ResetJava("Device");
    Aot::Android::AotUnityBridgeMgr::Instance()->InitUnityBridge();
    auto plugin = BaseFuncPlugin::Create<FuncPlugin>();
    TakeCalls();
    EXPECT_EQ(plugin->GetDeviceId(), "device-9");
    EXPECT_EQ(plugin->GetXmlData("key"), "");
    plugin->CopyTextToClipboard("text");
    plugin->SaveImage("a.png");
    EXPECT_EQ(TakeCalls(), "getDeviceId");
    // Without the Java plugin the engine's clipboard is not used either.
    EXPECT_EQ(platform::engine::Clipboard::GetText(), "");
}

TEST_F(FuncPluginTest, NotchHeightIsHalfTheRoundedDownHeightOutsideTheSafeArea) {
    struct Case {
        int screenHeight;
        float safeHeight;
        int expected;
    };
    // The height outside the safe area is cut to a whole number, then halved with integer
    // division. 2400 - 2310.5 = 89.5 becomes 89 and gives 44.
    const Case cases[] = {{2400, 2310, 45}, {2400, 2311, 44}, {2400, 2310.5f, 44}, {2400, 2400, 0}};
    auto plugin = BaseFuncPlugin::Create<FuncPlugin>();
    for (const auto& c : cases) {
        EngineSettings::Current().screenHeight = c.screenHeight;
        EngineSettings::Current().screenSafeArea = platform::engine::Rect{0, 0, 1080, c.safeHeight};
        EXPECT_EQ(plugin->GetNotchHeight({1, 1}), c.expected) << c.safeHeight;
        // A different argument gives the same height, so the argument plays no part in the result.
        EXPECT_EQ(plugin->GetNotchHeight({500, 900}), c.expected) << c.safeHeight;
    }
}

}  // namespace

}  // namespace Brul::SDKFramework::Platforms::Android
