#include "image/PictureResources.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Resources.h"

namespace platform::image {

std::shared_ptr<const Texture> PictureResources::LoadTexture(std::string_view name) {
    for (const char* extension : {".png", ".jpg"}) {
        // Resources::Find tries the bare name last, which is the picture file here.
        auto path = engine::Resources::Find(std::string(name) + extension);
        if (!path || path->extension() != extension)
            continue;
        std::ifstream file(*path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
        if (file.bad())
            return nullptr;
        auto texture = Texture::Decode(bytes);
        return texture ? std::make_shared<const Texture>(std::move(*texture)) : nullptr;
    }
    return nullptr;
}

std::shared_ptr<const Sprite> PictureResources::LoadSprite(std::string_view name) {
    auto texture = LoadTexture(name);
    if (!texture)
        return nullptr;
    engine::Rect whole{0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
    return Sprite::Create(std::move(texture), whole, {0.5f, 0.5f});
}

}  // namespace platform::image
