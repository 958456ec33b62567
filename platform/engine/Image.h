#pragma once

#include <string>

#include "engine/Color.h"
#include "engine/Component.h"

namespace platform::engine {

// A picture on a screen element. Headless: the picture is held by name until
// pictures are loaded. Main thread.
// Description fields: "sprite": "name", "color": [r, g, b(, a)],
// "preserveAspect": true/false.
class Image : public Component {
public:
    // Name of the packaged picture shown; empty for none.
    std::string sprite;
    // Tint multiplied into the picture; white leaves it as it is.
    Color color;
    // Fit the picture inside the rectangle keeping its proportions.
    bool preserveAspect = false;

protected:
    void ApplySceneFields(const SceneFields& fields) override;
};

}  // namespace platform::engine
