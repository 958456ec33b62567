#pragma once

#include "engine/Component.h"
#include "engine/UiEvent.h"

namespace platform::engine {

// A button: presses reach its click listeners. Headless: a press comes from a
// test or the terminal front-end; its caption is the Text on the button's
// object or under it. Main thread; no description fields.
class Button : public Component {
public:
    UiEvent<> onClick;

    // Calls the click listeners, as a tap on the button does. Does nothing
    // when the button is destroyed or its object is not active in the
    // hierarchy (an inactive element takes no taps). An error raised by a
    // listener reaches the caller.
    void Press();
};

}  // namespace platform::engine
