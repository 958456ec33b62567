#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace platform::reflection {
class Type;
}

namespace platform::engine {

// Raised for a scene list or a scene description that cannot be used; the
// message says what is wrong and where.
class SceneLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A packaged description of objects and their components, built by type name
// through reflection. Scenes are such descriptions.
//
// Scene list: the packaged resource "scenes", a JSON array of the scenes'
// resource names; a scene's build index is its position:
//     ["scenes/Launch", "scenes/Game"]
//
// Description: a JSON object. Unknown keys are errors, so that a misspelt key
// is caught rather than ignored. Arrays and objects nest at most
// MaxNestingDepth levels (the description itself is the first), so that no
// description can exhaust the stack of the code that walks it.
//     {"objects": [OBJECT, ...]}                the top-level objects, in order
// OBJECT:
//     {"name": "Launcher",                      required
//      "id": "launcher",                        optional; unique in the
//                                               description; what references name
//      "active": true,                          optional, default true
//      "components": [COMPONENT, ...],          optional
//      "children": [OBJECT, ...]}               optional
// COMPONENT:
//     {"type": "GameLauncher",                  required: full name of a type
//                                               registered as a Component
//      "fields": {"name": VALUE, ...}}          optional
// VALUE: any JSON value, handed over as it is, or a reference to an object of
// the same description: {"$ref": "reporter"} (an object with the single key
// "$ref" naming an id).
class SceneDescription {
public:
    static constexpr int MaxNestingDepth = 128;

    // Reads and checks a description: its shape, unique ids, references to
    // known ids, component types registered with reflection as Components.
    // Raises SceneLoadError. `origin` names the description in messages.
    static SceneDescription Parse(std::string_view text, std::string_view origin);

    // Builds the objects at the top level of the active scene. First every
    // object (with its name, active flag and children), then every component,
    // then for each component in description order (objects depth first,
    // components in list order) its ApplySceneFields and its Awake; so all
    // objects and components exist before the first Awake. Returns the
    // top-level objects. Main thread.
    std::vector<Ref<GameObject>> Instantiate() const;
    // The number of top-level objects.
    std::size_t GetObjectCount() const { return _objects.size(); }

private:
    class Reader;

    struct ComponentEntry {
        const reflection::Type* type;
        nlohmann::json fields;
    };
    struct ObjectEntry {
        std::string name;
        std::optional<std::string> id;
        bool active = true;
        std::vector<ComponentEntry> components;
        std::vector<ObjectEntry> children;
    };

    std::vector<ObjectEntry> _objects;
};

}  // namespace platform::engine
