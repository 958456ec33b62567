#pragma once

#include <memory>

#include "engine/Rect.h"
#include "engine/Vector2.h"
#include "image/Texture.h"

namespace platform::image {

// A display picture: a rectangle of a texture (in pixels, from its lower-left
// corner), the pivot inside that rectangle (0..1 on each axis) and the number
// of pixels per world unit. Immutable once made and shared by every image that
// shows it, so it lives as long as one of them holds it. Any thread.
class Sprite {
public:
    // The engine's density of pictures.
    static constexpr float DefaultPixelsPerUnit = 100;

    // Raises std::invalid_argument for no texture, a rectangle that is empty
    // or leaves the texture, or a density that is not positive.
    static std::shared_ptr<const Sprite> Create(std::shared_ptr<const Texture> texture, engine::Rect rect,
                                                engine::Vector2 pivot,
                                                float pixelsPerUnit = DefaultPixelsPerUnit);

    const Texture& GetTexture() const { return *_texture; }
    engine::Rect GetRect() const { return _rect; }
    engine::Vector2 GetPivot() const { return _pivot; }
    float GetPixelsPerUnit() const { return _pixelsPerUnit; }

private:
    Sprite(std::shared_ptr<const Texture> texture, engine::Rect rect, engine::Vector2 pivot,
           float pixelsPerUnit)
        : _texture(std::move(texture)), _rect(rect), _pivot(pivot), _pixelsPerUnit(pixelsPerUnit) {}

    std::shared_ptr<const Texture> _texture;
    engine::Rect _rect;
    engine::Vector2 _pivot;
    float _pixelsPerUnit;
};

}  // namespace platform::image
