#include "image/Sprite.h"

#include <stdexcept>

namespace platform::image {

std::shared_ptr<const Sprite> Sprite::Create(std::shared_ptr<const Texture> texture, engine::Rect rect,
                                             engine::Vector2 pivot, float pixelsPerUnit) {
    if (!texture)
        throw std::invalid_argument("sprite without a texture");
    if (!(rect.width > 0 && rect.height > 0 && rect.x >= 0 && rect.y >= 0 &&
          rect.x + rect.width <= static_cast<float>(texture->width) &&
          rect.y + rect.height <= static_cast<float>(texture->height)))
        throw std::invalid_argument("sprite rectangle outside its texture");
    if (!(pixelsPerUnit > 0))
        throw std::invalid_argument("sprite density must be positive");
    return std::shared_ptr<const Sprite>(new Sprite(std::move(texture), rect, pivot, pixelsPerUnit));
}

}  // namespace platform::image
