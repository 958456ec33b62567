/*
 * Checks that the screen's size and safe area are read from the current settings when asked, so a
 * changed setting shows in the next call.
 */
#include "engine/Screen.h"

#include <gtest/gtest.h>

#include "engine/EngineSettings.h"
#include "support/EngineTestScope.h"

namespace platform::engine {

namespace {

TEST(ScreenTest, SizeAndSafeAreaComeFromTheSettings) {
    EngineTestScope scope;
    EXPECT_EQ(Screen::GetWidth(), 1080);
    EXPECT_EQ(Screen::GetHeight(), 1920);
    EXPECT_EQ(Screen::GetSafeArea(), (Rect{0, 0, 1080, 1920}));

    auto& settings = EngineSettings::Current();
    settings.screenWidth = 1170;
    settings.screenHeight = 2532;
    EXPECT_EQ(Screen::GetSafeArea(), (Rect{0, 0, 1170, 2532}));  // follows the size
    // An area that is set takes the place of the one derived from the size, and leaves the width
    // alone.
    settings.screenSafeArea = Rect{0, 102, 1170, 2328};
    EXPECT_EQ(Screen::GetWidth(), 1170);
    EXPECT_EQ(Screen::GetSafeArea(), (Rect{0, 102, 1170, 2328}));
}

}  // namespace

}  // namespace platform::engine
