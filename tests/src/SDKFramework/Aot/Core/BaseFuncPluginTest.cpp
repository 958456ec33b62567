#include "SDKFramework/Aot/Core/BaseFuncPlugin.h"

#include <gtest/gtest.h>

#include <string>

namespace Brul::SDKFramework {

namespace {

class Counting : public BaseFuncPlugin {
public:
    void OnInit() override { ++inits; }
    int inits = 0;
};

TEST(BaseFuncPluginTest, CreationRunsTheObjectsOwnOnInitOnce) {
    EXPECT_EQ(BaseFuncPlugin::Create<Counting>()->inits, 1);
}

TEST(BaseFuncPluginTest, DefaultsNeedNoNativeSdk) {
    auto plugin = BaseFuncPlugin::Create();
    EXPECT_EQ(plugin->GetXmlData("Publisher"), BaseFuncPlugin::PublicationNotice);
    for (const char* key : {"publisher", "Publisher ", "", "channel"})
        EXPECT_EQ(plugin->GetXmlData(key), "") << key;
    EXPECT_EQ(plugin->GetPackageID(), "");
    EXPECT_EQ(plugin->GetChannelId(), "");
    EXPECT_EQ(plugin->GetDeviceId(), "");
    EXPECT_EQ(plugin->GetNetworktype(), "");
    EXPECT_EQ(plugin->GetAppVer(), "");
    EXPECT_EQ(plugin->GetNotchHeight({100, 200}), 0);
}

}  // namespace

}  // namespace Brul::SDKFramework
