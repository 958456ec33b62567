#pragma once

namespace platform::engine {

// A 3D value of the UI model: a transform's local scale.
struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }

    // The point a fraction `t` of the way from `from` to `to`; `t` is not
    // clamped, so curves that overshoot go past either end.
    static constexpr Vector3 LerpUnclamped(const Vector3& from, const Vector3& to, float t) {
        return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
    }

    bool operator==(const Vector3&) const = default;
};

}  // namespace platform::engine
