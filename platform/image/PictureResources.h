#pragma once

#include <memory>
#include <string_view>

#include "image/Sprite.h"
#include "image/Texture.h"

namespace platform::image {

// Pictures packaged with the application, by name: the picture named N is the
// file N + ".png", or else N + ".jpg", in the packaged resources folder, under
// the naming rules of engine::Resources. Main thread; blocks on the file read;
// never throws but for memory.
class PictureResources {
public:
    // The decoded picture; none when there is no such file or it cannot be
    // read or decoded.
    static std::shared_ptr<const Texture> LoadTexture(std::string_view name);
    // The whole picture as a sprite: its full rectangle, pivot at the centre,
    // the default density. None as for LoadTexture.
    static std::shared_ptr<const Sprite> LoadSprite(std::string_view name);
};

}  // namespace platform::image
