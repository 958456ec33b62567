#pragma once

#include <string>

#include "engine/Component.h"

namespace platform::engine {

// A text on a screen element. Main thread.
// Description field: "text": "...".
class Text : public Component {
public:
    // UTF-8.
    std::string text;

protected:
    void ApplySceneFields(const SceneFields& fields) override;
};

}  // namespace platform::engine
