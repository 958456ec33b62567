#pragma once

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/Ref.h"
#include "engine/Vector2.h"

namespace Qel::UI {

// Fits a screen element to its canvas once (type name "Qel.UI.UIAutoFit"): on its first frame, when the
// size delta it had at creation is smaller than the nearest canvas (on its object or an ancestor; the
// screen's pixel size when there is none) in width or in height, it scales the element uniformly by
// max(canvas width / 960, canvas height / 1920). Adding it to an object adds a RectTransform when there is
// none. Later size changes do not refit. Main thread; no log lines.
class UIAutoFit final : public platform::engine::Component {
protected:
    void Awake() override;
    void Start() override;

private:
    static constexpr float BASE_WIDTH = 960;
    static constexpr float BASE_HEIGHT = 1920;

    void ApplyFit();

    platform::engine::Ref<platform::engine::RectTransform> rectTransform;
    platform::engine::Vector2 originalSize;
};

}  // namespace Qel::UI
