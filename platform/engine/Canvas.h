#pragma once

#include "engine/Component.h"

namespace platform::engine {

// Marks the root of a UI tree that is drawn on the screen by itself (a
// template brings its own canvas). The canvas's size is its object's
// RectTransform. The terminal front-end looks for dialogs under active
// canvases. Main thread; no description fields.
class Canvas : public Component {};

}  // namespace platform::engine
