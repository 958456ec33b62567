#include "engine/Template.h"

#include <string>

#include "engine/Resources.h"

namespace platform::engine {

Template Template::Load(std::string_view name) {
    std::string origin = "template " + std::string(name);
    auto text = Resources::LoadText(name);
    if (!text)
        throw SceneLoadError(origin + ": the packaged resource is missing");
    auto description = SceneDescription::Parse(*text, origin);
    if (description.GetObjectCount() != 1)
        throw SceneLoadError(origin + ": expected exactly one top-level object, found " +
                             std::to_string(description.GetObjectCount()));
    return Template(std::move(description));
}

Ref<GameObject> Template::Instantiate() const {
    return _description.Instantiate().front();
}

}  // namespace platform::engine
