#pragma once

#include "engine/Rect.h"

namespace platform::engine {

// The screen the UI is laid out on, in pixels, from the engine settings
// (headless: there is no real display). Main thread.
class Screen {
public:
    static int GetWidth();
    static int GetHeight();
    // The part of the screen not covered by notches and system bars; the whole
    // screen unless the settings give one.
    static Rect GetSafeArea();
};

}  // namespace platform::engine
