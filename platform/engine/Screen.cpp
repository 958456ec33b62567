#include "engine/Screen.h"

#include "engine/EngineSettings.h"

namespace platform::engine {

int Screen::GetWidth() {
    return EngineSettings::Current().screenWidth;
}

int Screen::GetHeight() {
    return EngineSettings::Current().screenHeight;
}

Rect Screen::GetSafeArea() {
    auto& settings = EngineSettings::Current();
    if (settings.screenSafeArea)
        return *settings.screenSafeArea;
    return {0, 0, static_cast<float>(settings.screenWidth), static_cast<float>(settings.screenHeight)};
}

}  // namespace platform::engine
