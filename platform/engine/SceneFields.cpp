#include "engine/SceneFields.h"

#include "engine/SceneDescription.h"

namespace platform::engine {

bool SceneFields::IsReference(const nlohmann::json& value) {
    return value.is_object() && value.size() == 1 && value.contains("$ref") && value["$ref"].is_string();
}

const nlohmann::json* SceneFields::GetValue(std::string_view name) const {
    if (!_fields.is_object())
        return nullptr;
    auto found = _fields.find(name);
    return found == _fields.end() ? nullptr : &*found;
}

Ref<GameObject> SceneFields::GetObject(std::string_view name) const {
    auto* value = GetValue(name);
    if (!value || value->is_null())
        return nullptr;
    if (!IsReference(*value))
        throw SceneLoadError("scene field \"" + std::string(name) + "\" is not a reference to an object");
    auto found = _objects.find(value->at("$ref").get_ref<const std::string&>());
    return found == _objects.end() ? nullptr : found->second;
}

}  // namespace platform::engine
