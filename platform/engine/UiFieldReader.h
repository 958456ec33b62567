#pragma once

// Internal to the engine library: reads the plain values that scene and
// template descriptions give the UI components. Each reader leaves `target`
// unchanged when the field is absent and raises SceneLoadError, naming the
// field, when it holds a value of the wrong shape.

#include <string>
#include <string_view>

#include "engine/Color.h"
#include "engine/SceneFields.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace platform::engine::detail {

// [x, y]
void ReadField(const SceneFields& fields, std::string_view name, Vector2& target);
// [x, y, z]
void ReadField(const SceneFields& fields, std::string_view name, Vector3& target);
// [r, g, b] or [r, g, b, a]
void ReadField(const SceneFields& fields, std::string_view name, Color& target);
void ReadField(const SceneFields& fields, std::string_view name, std::string& target);
void ReadField(const SceneFields& fields, std::string_view name, bool& target);

}  // namespace platform::engine::detail
