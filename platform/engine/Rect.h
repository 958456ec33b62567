#pragma once

namespace platform::engine {

// An axis-aligned rectangle in pixels: its lower-left corner and its size.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const Rect&) const = default;
};

}  // namespace platform::engine
