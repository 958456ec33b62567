#include "engine/Text.h"

#include "engine/UiFieldReader.h"

namespace platform::engine {

void Text::ApplySceneFields(const SceneFields& fields) {
    detail::ReadField(fields, "text", text);
}

}  // namespace platform::engine
