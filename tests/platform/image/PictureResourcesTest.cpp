#include "image/PictureResources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/EngineTestScope.h"

namespace platform::image {
namespace {

std::string PngOf(std::uint8_t red, int width = 2, int height = 3) {
    Texture texture{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        texture.pixels.insert(texture.pixels.end(), {red, 0, 0, 255});
    auto png = *texture.EncodeToPng();
    return std::string(png.begin(), png.end());
}

class PictureResourcesTest : public ::testing::Test {
protected:
    engine::EngineTestScope _scope;
};

TEST_F(PictureResourcesTest, LoadsThePngByNameAsTextureAndWholeSprite) {
    _scope.WriteResource("pics/bg.png", PngOf(77));
    auto texture = PictureResources::LoadTexture("pics/bg");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width, 2);
    EXPECT_EQ(texture->height, 3);
    EXPECT_EQ(texture->pixels[0], 77);

    auto sprite = PictureResources::LoadSprite("pics/bg");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->GetRect(), (engine::Rect{0, 0, 2, 3}));
    EXPECT_EQ(sprite->GetPivot(), (engine::Vector2{0.5f, 0.5f}));
    EXPECT_EQ(sprite->GetPixelsPerUnit(), Sprite::DefaultPixelsPerUnit);
}

TEST_F(PictureResourcesTest, PngComesBeforeJpgAndJpgIsTheFallback) {
    // Decoding looks at the bytes, not the extension, so PNG bytes stand in for a JPEG file here.
    _scope.WriteResource("a.png", PngOf(1));
    _scope.WriteResource("a.jpg", PngOf(2));
    _scope.WriteResource("b.jpg", PngOf(3));
    EXPECT_EQ(PictureResources::LoadTexture("a")->pixels[0], 1);
    EXPECT_EQ(PictureResources::LoadTexture("b")->pixels[0], 3);
}

TEST_F(PictureResourcesTest, MissingUnreadableOrOutsideNamesGiveNone) {
    _scope.WriteResource("broken.png", "not a picture");
    _scope.WriteResource("text.txt", "hello");
    _scope.WriteResource("../outside.png", PngOf(5));
    for (const char* name : {"missing", "broken", "text", "../outside", ""}) {
        EXPECT_FALSE(PictureResources::LoadTexture(name)) << name;
        EXPECT_FALSE(PictureResources::LoadSprite(name)) << name;
    }
}

}  // namespace
}  // namespace platform::image
