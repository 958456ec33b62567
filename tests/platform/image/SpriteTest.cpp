#include "image/Sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace platform::image {
namespace {

using engine::Rect;

TEST(SpriteTest, KeepsItsTextureRectanglePivotAndDensity) {
    auto texture = std::make_shared<const Texture>(Texture{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 9)});
    auto sprite = Sprite::Create(texture, Rect{0, 0, 4, 2}, {0.5f, 0.5f});
    EXPECT_EQ(&sprite->GetTexture(), texture.get());
    EXPECT_EQ(sprite->GetRect(), (Rect{0, 0, 4, 2}));
    EXPECT_EQ(sprite->GetPivot(), (engine::Vector2{0.5f, 0.5f}));
    EXPECT_EQ(sprite->GetPixelsPerUnit(), 100);
}

TEST(SpriteTest, RejectsRectanglesOutsideTheTextureAndBadDensities) {
    auto texture = std::make_shared<const Texture>(Texture{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 9)});
    struct Case {
        Rect rect;
        float pixelsPerUnit;
    };
    const Case cases[] = {
        {{0, 0, 5, 2}, 100}, {{0, 0, 4, 3}, 100}, {{1, 0, 4, 2}, 100}, {{-1, 0, 2, 2}, 100},
        {{0, 0, 0, 2}, 100}, {{0, 0, 4, 2}, 0},   {{0, 0, 4, 2}, -1},
    };
    for (const auto& c : cases)
        EXPECT_THROW(Sprite::Create(texture, c.rect, {0.5f, 0.5f}, c.pixelsPerUnit), std::invalid_argument)
            << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height << " @"
            << c.pixelsPerUnit;
    EXPECT_THROW(Sprite::Create(nullptr, Rect{0, 0, 1, 1}, {0.5f, 0.5f}), std::invalid_argument);
}

}  // namespace
}  // namespace platform::image
