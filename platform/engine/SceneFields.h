#pragma once

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace platform::engine {

// The fields that a scene description gives one component (see
// SceneDescription.h): plain JSON values, or references to objects of the same
// description. Handed to Component::ApplySceneFields before Awake; valid only
// during that call. Main thread.
class SceneFields {
public:
    using ObjectsById = std::map<std::string, Ref<GameObject>, std::less<>>;

    SceneFields(const nlohmann::json& fields, const ObjectsById& objects)
        : _fields(fields), _objects(objects) {}

    // True for a reference: {"$ref": "<id>"}.
    static bool IsReference(const nlohmann::json& value);

    bool Has(std::string_view name) const { return GetValue(name) != nullptr; }
    // The field's JSON value as written (a reference too), or nullptr when the
    // description does not set it.
    const nlohmann::json* GetValue(std::string_view name) const;
    // The object that a reference field names; none when the field is absent
    // or null. Raises SceneLoadError when the field holds a plain value.
    Ref<GameObject> GetObject(std::string_view name) const;
    // The first T on the object that a reference field names; none when the
    // field is absent or null or the object has no T. Raises as GetObject.
    template <class T>
    Ref<T> GetComponent(std::string_view name) const {
        auto object = GetObject(name);
        return object ? object->GetComponent<T>() : nullptr;
    }

private:
    const nlohmann::json& _fields;
    const ObjectsById& _objects;
};

}  // namespace platform::engine
