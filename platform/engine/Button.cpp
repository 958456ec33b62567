#include "engine/Button.h"

namespace platform::engine {

void Button::Press() {
    if (!Ref<Button>(this) || !GetGameObject().IsActiveInHierarchy())
        return;
    onClick.Invoke();
}

}  // namespace platform::engine
