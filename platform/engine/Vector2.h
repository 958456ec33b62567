#pragma once

namespace platform::engine {

// A 2D value of the UI model: sizes and positions in screen units.
struct Vector2 {
    float x = 0;
    float y = 0;

    bool operator==(const Vector2&) const = default;
};

}  // namespace platform::engine
