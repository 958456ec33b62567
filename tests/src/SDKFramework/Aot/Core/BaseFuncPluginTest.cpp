#include "SDKFramework/Aot/Core/BaseFuncPlugin.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Clipboard.h"
#include "support/EngineTestScope.h"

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

TEST(BaseFuncPluginTest, CopiedTextGoesToTheEngineClipboard) {
    platform::engine::EngineTestScope scope;
    std::vector<std::string> host;
    platform::engine::Clipboard::SetHostBackEnd([&](const std::string& text) { host.push_back(text); });
    BaseFuncPlugin::Create()->CopyTextToClipboard("邀请码 A1");
    EXPECT_EQ(platform::engine::Clipboard::GetText(), "邀请码 A1");
    EXPECT_EQ(host, std::vector<std::string>{"邀请码 A1"});
}

}  // namespace

}  // namespace Brul::SDKFramework
