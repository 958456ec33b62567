#pragma once

#include <cstddef>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace platform::engine {

// The rectangle of a screen element: its size delta and its local scale
// (which the scale tweens drive), and the rectangles of the objects around
// it in the hierarchy. Headless: nothing is drawn. Main thread.
// Description fields: "sizeDelta": [x, y], "localScale": [x, y, z].
class RectTransform : public Component {
public:
    Vector2 sizeDelta;
    Vector3 localScale = Vector3::One();

    // The rectangle of the parent object; none at the top level or when the
    // parent has none.
    Ref<RectTransform> GetParent() const;
    std::size_t GetChildCount() const;
    // The rectangle of the child object at `index`; none when that child has
    // none. Raises std::out_of_range for an index past the last child.
    Ref<RectTransform> GetChild(std::size_t index) const;

protected:
    void ApplySceneFields(const SceneFields& fields) override;
};

}  // namespace platform::engine
