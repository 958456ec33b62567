#include "engine/UiFieldReader.h"

#include <cstddef>

#include "engine/SceneDescription.h"

namespace platform::engine::detail {

namespace {

[[noreturn]] void Fail(std::string_view name, std::string_view expected) {
    throw SceneLoadError("field \"" + std::string(name) + "\" must be " + std::string(expected));
}

// The numbers of an array field of `min` to `max` entries; nullptr when absent.
const nlohmann::json* NumberArray(const SceneFields& fields, std::string_view name, std::size_t min,
                                  std::size_t max, std::string_view expected) {
    auto* value = fields.GetValue(name);
    if (!value)
        return nullptr;
    if (!value->is_array() || value->size() < min || value->size() > max)
        Fail(name, expected);
    for (auto& number : *value)
        if (!number.is_number())
            Fail(name, expected);
    return value;
}

}  // namespace

void ReadField(const SceneFields& fields, std::string_view name, Vector2& target) {
    if (auto* value = NumberArray(fields, name, 2, 2, "[x, y]"))
        target = {(*value)[0].get<float>(), (*value)[1].get<float>()};
}

void ReadField(const SceneFields& fields, std::string_view name, Vector3& target) {
    if (auto* value = NumberArray(fields, name, 3, 3, "[x, y, z]"))
        target = {(*value)[0].get<float>(), (*value)[1].get<float>(), (*value)[2].get<float>()};
}

void ReadField(const SceneFields& fields, std::string_view name, Color& target) {
    if (auto* value = NumberArray(fields, name, 3, 4, "[r, g, b] or [r, g, b, a]"))
        target = {(*value)[0].get<float>(), (*value)[1].get<float>(), (*value)[2].get<float>(),
                  value->size() == 4 ? (*value)[3].get<float>() : 1.0f};
}

void ReadField(const SceneFields& fields, std::string_view name, std::string& target) {
    if (auto* value = fields.GetValue(name)) {
        if (!value->is_string())
            Fail(name, "a string");
        target = value->get<std::string>();
    }
}

void ReadField(const SceneFields& fields, std::string_view name, bool& target) {
    if (auto* value = fields.GetValue(name)) {
        if (!value->is_boolean())
            Fail(name, "true or false");
        target = value->get<bool>();
    }
}

}  // namespace platform::engine::detail
