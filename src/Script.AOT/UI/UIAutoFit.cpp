/*
 * Scales an element up or down once so that a 960 by 1920 design covers its canvas. Awake secures
 * the rectangle and records its size, and Start then calls ApplyFit, which relies on both.
 */
#include "Script.AOT/UI/UIAutoFit.h"

#include <algorithm>

#include "engine/Canvas.h"
#include "engine/Screen.h"
#include "engine/Vector3.h"

namespace Qel::UI {

using platform::engine::Canvas;
using platform::engine::GameObject;
using platform::engine::RectTransform;
using platform::engine::Ref;

namespace {

// The nearest canvas on the object or one of its ancestors.
Ref<Canvas> FindCanvasInParents(Ref<GameObject> object) {
    // Starts with the object itself, so its own canvas wins over one on an ancestor.
    for (; object; object = object->GetParent())
        if (auto canvas = object->GetComponent<Canvas>())
            return canvas;
    return nullptr;
}

}  // namespace

void UIAutoFit::Awake() {
    rectTransform = GetGameObject().GetComponent<RectTransform>();
    if (!rectTransform)
        rectTransform = GetGameObject().AddComponent<RectTransform>();
    if (rectTransform)
        originalSize = rectTransform->sizeDelta;
}

void UIAutoFit::Start() {
    ApplyFit();
}

void UIAutoFit::ApplyFit() {
    if (!rectTransform)
        return;
    auto width = static_cast<float>(platform::engine::Screen::GetWidth());
    auto height = static_cast<float>(platform::engine::Screen::GetHeight());
    // The canvas size replaces the screen size only if the canvas also has a RectTransform.
    if (auto canvas = FindCanvasInParents(&GetGameObject())) {
        // A canvas is a top-level rectangle: its size delta is its width and height.
        if (auto canvasRect = canvas->GetGameObject().GetComponent<RectTransform>()) {
            width = canvasRect->sizeDelta.x;
            height = canvasRect->sizeDelta.y;
        }
    }
    if (originalSize.x < width || originalSize.y < height) {
        // The larger ratio fills both directions and may overshoot one. On a 1080 by 1920 canvas
        // the ratios are 1.125 and 1, so a 960 by 1920 element is scaled by 1.125 to 1080 by 2160.
        float k = std::max(width / BASE_WIDTH, height / BASE_HEIGHT);
        rectTransform->localScale = platform::engine::Vector3{k, k, k};
    }
}

}  // namespace Qel::UI
