#pragma once

#include <string_view>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/SceneDescription.h"

namespace platform::engine {

// An object tree packaged with the application and built by name, e.g. a
// dialog. Its packaged resource is a description in the scene format
// (SceneDescription.h: objects, ids, components by type name, fields and
// {"$ref": "<id>"} references within the template) with exactly one top-level
// object, the template's root:
//     {"objects": [{"name": "MessagePanel", "components": [...], "children": [...]}]}
// Main thread.
class Template {
public:
    // Reads and checks the packaged resource `name`. Raises SceneLoadError
    // when it is missing, is not a usable description, or has not exactly one
    // top-level object.
    static Template Load(std::string_view name);

    // Builds a new copy at the top level of the active scene (no parent):
    // every object and component first, then each component's fields and its
    // Awake (see SceneDescription::Instantiate). Returns the root.
    Ref<GameObject> Instantiate() const;

private:
    explicit Template(SceneDescription description) : _description(std::move(description)) {}

    SceneDescription _description;
};

}  // namespace platform::engine
