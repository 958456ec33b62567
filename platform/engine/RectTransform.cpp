/*
 * Finds neighbouring rectangles by asking the GameObject hierarchy on each call, keeping no links
 * of its own.
 */
#include "engine/RectTransform.h"

#include "engine/UiFieldReader.h"

namespace platform::engine {

Ref<RectTransform> RectTransform::GetParent() const {
    auto parent = GetGameObject().GetParent();
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

// Counts child objects, not rectangles, so GetChild can return none even for an index below this
// count.
std::size_t RectTransform::GetChildCount() const {
    return GetGameObject().GetChildCount();
}

Ref<RectTransform> RectTransform::GetChild(std::size_t index) const {
    return GetGameObject().GetChild(index)->GetComponent<RectTransform>();
}

void RectTransform::ApplySceneFields(const SceneFields& fields) {
    detail::ReadField(fields, "sizeDelta", sizeDelta);
    detail::ReadField(fields, "localScale", localScale);
}

}  // namespace platform::engine
