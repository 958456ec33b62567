#pragma once

#include <memory>
#include <string>

#include "engine/Color.h"
#include "engine/Component.h"

namespace platform::image {
class Sprite;
}

namespace platform::engine {

// A picture on a screen element. Headless: a scene names the picture; code
// puts a loaded one (platform::image) on it. Main thread.
// Description fields: "sprite": "name", "color": [r, g, b(, a)],
// "preserveAspect": true/false.
class Image : public Component {
public:
    // Name of the packaged picture shown; empty for none.
    std::string sprite;
    // A loaded picture, shown in place of the named one when set.
    std::shared_ptr<const image::Sprite> picture;
    // Tint multiplied into the picture; white leaves it as it is.
    Color color;
    // Fit the picture inside the rectangle keeping its proportions.
    bool preserveAspect = false;

protected:
    void ApplySceneFields(const SceneFields& fields) override;
};

}  // namespace platform::engine
