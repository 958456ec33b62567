/*
 * Fills the named picture, tint and aspect flag from scene fields; a loaded picture is not read
 * here.
 */
#include "engine/Image.h"

#include "engine/UiFieldReader.h"

namespace platform::engine {

void Image::ApplySceneFields(const SceneFields& fields) {
    detail::ReadField(fields, "sprite", sprite);
    detail::ReadField(fields, "color", color);
    detail::ReadField(fields, "preserveAspect", preserveAspect);
}

}  // namespace platform::engine
