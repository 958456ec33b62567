/*
 * Builds a root with two children, one with a rectangle and one without, and checks what the
 * root's rectangle reports about its parent, its children and its default values.
 */
#include "engine/RectTransform.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/GameObject.h"
#include "support/EngineTestScope.h"

namespace platform::engine {

namespace {

TEST(RectTransformTest, ReachesTheRectanglesAroundItInTheHierarchy) {
    EngineTestScope scope;
    auto root = GameObject::Create("Root");
    auto rootRect = root->AddComponent<RectTransform>();
    auto box = GameObject::Create("Box");
    box->SetParent(root);
    auto boxRect = box->AddComponent<RectTransform>();
    GameObject::Create("Plain")->SetParent(root);

    EXPECT_EQ(rootRect->localScale, Vector3::One());
    EXPECT_EQ(rootRect->sizeDelta, Vector2{});
    EXPECT_EQ(rootRect->GetParent(), nullptr);
    // Counts child objects, not rectangles: index 1 is therefore valid and gives null, while index
    // 2 is past the end and throws.
    EXPECT_EQ(rootRect->GetChildCount(), 2u);
    EXPECT_EQ(rootRect->GetChild(0), boxRect);
    EXPECT_EQ(rootRect->GetChild(1), nullptr);  // a child without a rectangle
    EXPECT_THROW(rootRect->GetChild(2), std::out_of_range);
    EXPECT_EQ(boxRect->GetParent(), rootRect);
}

}  // namespace

}  // namespace platform::engine
