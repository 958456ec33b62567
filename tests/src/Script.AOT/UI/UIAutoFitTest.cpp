/*
 * Checks the uniform scale given to a UI element that is smaller than its canvas in at least one
 * direction. The scale is the larger of canvas width over 960 and canvas height over 1920, with
 * the screen's pixel size standing in when there is no canvas. A helper builds a small object tree
 * per case, and the fit is read after the first two frames.
 */
#include "Script.AOT/UI/UIAutoFit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/EngineSettings.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "support/EngineTestScope.h"

namespace Qel::UI {
namespace {

using platform::engine::Canvas;
using platform::engine::Engine;
using platform::engine::GameObject;
using platform::engine::RectTransform;
using platform::engine::Ref;
using platform::engine::Vector2;
using platform::engine::Vector3;

// Three different values, so an element left alone can be told on each axis from one that was
// given a uniform scale.
constexpr Vector3 SceneScale{0.9f, 0.8f, 0.7f};

class UIAutoFitTest : public ::testing::Test {
protected:
    // A canvas of the given size (none: no canvas), an object between it and the element, and the element
    // with its remembered size; then the element's current size is changed, which the fit must not read.
    Ref<RectTransform> AddElement(std::optional<Vector2> canvasSize, Vector2 original) {
        auto root = GameObject::Create("Root");
        if (canvasSize) {
            root->AddComponent<RectTransform>()->sizeDelta = *canvasSize;
            root->AddComponent<Canvas>();
        }
        // This object has neither a rectangle nor a canvas, so the canvas has to be found further
        // up than the direct parent.
        auto middle = GameObject::Create("Middle");
        middle->SetParent(root);
        auto element = GameObject::Create("Element");
        element->SetParent(middle);
        auto rect = element->AddComponent<RectTransform>();
        // The size must be set before UIAutoFit is added, because that is when the component
        // remembers it. Were the later {1, 1} used instead, the elements would all count as
        // smaller than the canvas and the cases that expect no change would fail.
        rect->sizeDelta = original;
        rect->localScale = SceneScale;
        element->AddComponent<UIAutoFit>();
        rect->sizeDelta = {1, 1};
        return rect;
    }

    platform::engine::EngineTestScope _scope;
};

TEST_F(UIAutoFitTest, ScalesByTheLargerRatioToTheDesignSizeWhenSmallerInEitherDirection) {
    struct Case {
        const char* name;
        std::optional<Vector2> canvas;
        Vector2 original;
        std::optional<float> scale;  // none: left as the scene set it
    };
    // Case one: 960 is below 1080, so it fits; 1080/960 = 1.125 beats 1920/1920 = 1. Case two: 700
    // is below 720 although 1300 exceeds 1280, and 720/960 = 0.75 beats 1280/1920. An element
    // exactly as large as the canvas is not smaller, so its scale stays.
    const Case cases[] = {
        {"narrower than a wide canvas", Vector2{1080, 1920}, {960, 1920}, 1.125f},
        {"narrower than a small canvas shrinks", Vector2{720, 1280}, {700, 1300}, 0.75f},
        {"shorter only, height ratio wins", Vector2{960, 2400}, {960, 1920}, 1.25f},
        {"larger in both directions", Vector2{1080, 1920}, {1200, 2400}, std::nullopt},
        {"exactly the canvas size", Vector2{1080, 1920}, {1080, 1920}, std::nullopt},
        {"stretched with a zero size delta", Vector2{1080, 1920}, {0, 0}, 1.125f},
        {"no canvas: the screen's pixel size", std::nullopt, {700, 1440}, 0.75f},
    };
    // Used by the case without a canvas: 720/960 and 1440/1920 both give 0.75.
    platform::engine::EngineSettings::Current().screenWidth = 720;
    platform::engine::EngineSettings::Current().screenHeight = 1440;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rect = AddElement(c.canvas, c.original);
        Engine::RunFrame();
        Engine::RunFrame();
        // The z axis takes the same factor as x and y.
        auto expected = c.scale ? Vector3{*c.scale, *c.scale, *c.scale} : SceneScale;
        EXPECT_FLOAT_EQ(rect->localScale.x, expected.x);
        EXPECT_FLOAT_EQ(rect->localScale.y, expected.y);
        EXPECT_FLOAT_EQ(rect->localScale.z, expected.z);
    }
}

TEST_F(UIAutoFitTest, FitsOnceAndAddsARectangleWhenThereIsNone) {
    auto canvas = GameObject::Create("Canvas");
    auto canvasRect = canvas->AddComponent<RectTransform>();
    canvasRect->sizeDelta = {1920, 1920};
    canvas->AddComponent<Canvas>();
    auto element = GameObject::Create("Element");
    element->SetParent(canvas);
    // The element has no rectangle yet; adding the component must supply one, which the lookup
    // below relies on.
    element->AddComponent<UIAutoFit>();
    auto rect = element->GetComponent<RectTransform>();
    ASSERT_TRUE(rect);

    Engine::RunFrame();
    Engine::RunFrame();
    // The width ratio 1920/960 = 2 wins over the height ratio 1920/1920 = 1.
    EXPECT_FLOAT_EQ(rect->localScale.x, 2.0f);

    canvasRect->sizeDelta = {960, 960};
    rect->localScale = Vector3::One();
    Engine::AdvanceSeconds(0.5);
    EXPECT_EQ(rect->localScale, Vector3::One());
}

}  // namespace
}  // namespace Qel::UI
