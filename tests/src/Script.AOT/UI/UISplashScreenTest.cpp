/*
 * Follows the splash screen component along two paths: completion in the first frames, which calls
 * a listener, and the picture change, which a test starts by calling ApplySplash directly. That
 * call shows the splash picture at once and puts the default background in its place two seconds
 * later. Both paths end in the same completed state, so the tests also count how often the
 * listener runs. The resource folder holds no pictures unless a test copies them in.
 */
#include "Script.AOT/UI/UISplashScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Script.AOT/UI/UITypes.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Template.h"
#include "engine/UiTypes.h"
#include "image/PictureResources.h"
#include "image/Sprite.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace Qel::UI {

// Gives the tests a way to ApplySplash. It stays outside the unnamed namespace below, since a
// class in there would be a distinct type that a friend declaration in the component's header
// could not name.
class UISplashScreenTestAccess {
public:
    static void ApplySplash(UISplashScreen& splash) { splash.ApplySplash(); }
};

namespace {

using platform::engine::Engine;
using platform::engine::GameObject;
using platform::engine::Image;
using platform::engine::LogCapture;
using platform::engine::LogLevel;
using platform::engine::Ref;

class UISplashScreenTest : public ::testing::Test {
protected:
    // The types are registered afresh for each test; the template test depends on this to find
    // Qel.UI.UISplashScreen by name.
    void SetUp() override {
        platform::reflection::Registry::ResetForTests();
        platform::engine::RegisterUiTypes(platform::reflection::Registry::AddModule("Engine"));
        RegisterUiTypes(platform::reflection::Registry::AddModule("Script.AOT"));
    }
    void TearDown() override { platform::reflection::Registry::ResetForTests(); }

    void PackagePicture(const char* name) {
        std::filesystem::copy_file(std::filesystem::path(PACKAGED_RESOURCES) / name,
                                   _scope.Folder() / "resources" / name);
    }
    // Runs two frames, by the end of which a fresh component has completed.
    static void RunFirstFrame() {
        Engine::RunFrame();
        Engine::RunFrame();
    }

    platform::engine::EngineTestScope _scope;
};

TEST_F(UISplashScreenTest, AListenerSetBeforeTheFirstFrameRunsOnceThenAndOneSetLaterNever) {
    auto object = GameObject::Create("Splash");
    auto splash = object->AddComponent<UISplashScreen>();
    // Adding the component is enough to get an Image on the same object.
    EXPECT_TRUE(object->GetComponent<Image>());
    int early = 0;
    splash->OnSplashComplete = [&] { ++early; };
    EXPECT_FALSE(splash->IsSplashComplete);

    RunFirstFrame();
    EXPECT_TRUE(splash->IsSplashComplete);
    EXPECT_EQ(early, 1);

    int late = 0;
    // Assigning replaces the first listener. The count of the second one staying at 0 shows that
    // completion does not call a listener that arrives afterwards.
    splash->OnSplashComplete = [&] { ++late; };
    Engine::AdvanceSeconds(3);
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 0);
}

TEST_F(UISplashScreenTest, AComponentStoredAsCompleteNeverRunsItsListener) {
    // The stored flag is already true when the component is created, so the first frames find
    // nothing left to complete, even though the listener is set in time.
    _scope.WriteResource("splash.json", R"({"objects": [{"name": "Splash", "components": [
        {"type": "Qel.UI.UISplashScreen", "fields": {"IsSplashComplete": true}}]}]})");
    auto object = platform::engine::Template::Load("splash").Instantiate();
    auto splash = object->GetComponent<UISplashScreen>();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(object->GetComponent<Image>());
    int calls = 0;
    splash->OnSplashComplete = [&] { ++calls; };
    RunFirstFrame();
    EXPECT_TRUE(splash->IsSplashComplete);
    EXPECT_EQ(calls, 0);
}

TEST_F(UISplashScreenTest, TheSplashPictureGivesWayToTheDefaultBackgroundAfterTwoSeconds) {
    PackagePicture("splashBg.png");
    PackagePicture("default_bg.png");
    auto object = GameObject::Create("Splash");
    auto image = object->AddComponent<Image>();
    // Set to true so that the false checked below can only come from ApplySplash.
    image->preserveAspect = true;
    auto splash = object->AddComponent<UISplashScreen>();
    LogCapture log;

    UISplashScreenTestAccess::ApplySplash(*splash);
    // The logged result is False when the sprite was loaded and True when it is missing, as the
    // test without pictures shows.
    EXPECT_EQ(log.Texts(LogLevel::Info),
              std::vector<std::string>{"[SplashBg] 加载 Sprite splashBg 结果: False"});
    auto splashPicture = platform::image::PictureResources::LoadTexture("splashBg");
    ASSERT_TRUE(image->picture);
    EXPECT_EQ(image->picture->GetTexture(), *splashPicture);
    EXPECT_FALSE(image->preserveAspect);

    // 1.9 s and then 0.2 s more bracket the two-second mark, so the change must fall between them.
    Engine::AdvanceSeconds(1.9);
    EXPECT_EQ(image->picture->GetTexture(), *splashPicture);
    Engine::AdvanceSeconds(0.2);
    EXPECT_EQ(image->picture->GetTexture(), *platform::image::PictureResources::LoadTexture("default_bg"));
    EXPECT_TRUE(log.Texts(LogLevel::Warning).empty());
}

TEST_F(UISplashScreenTest, MissingPackagedPicturesAreWarnedAboutAndThePictureStays) {
    auto object = GameObject::Create("Splash");
    auto image = object->AddComponent<Image>();
    // A recognisable name, to show that the element keeps the picture the scene gave it.
    image->sprite = "scene_picture";
    auto splash = object->AddComponent<UISplashScreen>();
    // The first frame and the end of the task both complete the splash; the listener runs once.
    int calls = 0;
    splash->OnSplashComplete = [&] { ++calls; };
    LogCapture log;

    UISplashScreenTestAccess::ApplySplash(*splash);
    // Long enough to pass the change at two seconds, so the warnings for both pictures have been
    // logged.
    Engine::AdvanceSeconds(2.5);
    EXPECT_EQ(log.Texts(LogLevel::Info),
              std::vector<std::string>{"[SplashBg] 加载 Sprite splashBg 结果: True"});
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              (std::vector<std::string>{"[UISplashScreen] Resources/splashBg 未找到，保留原图",
                                        "[UISplashScreen] Resources/default_bg 未找到，保留闪屏图"}));
    EXPECT_EQ(image->picture, nullptr);
    EXPECT_EQ(image->sprite, "scene_picture");
    EXPECT_TRUE(splash->IsSplashComplete);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace Qel::UI
