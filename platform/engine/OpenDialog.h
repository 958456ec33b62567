#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace platform::engine {

// What a dialog shows a person, compared frame by frame to tell when it opens anew. A dialog is a
// top-level object with a Canvas, active in the hierarchy, that has at least one active Button under it.
struct OpenDialog {
    // None when no dialog is open.
    Ref<GameObject> root;
    // The active non-empty Texts not on a button, in hierarchy order.
    std::vector<std::string> texts;
    // Per button, the Texts on or under it, joined by spaces.
    std::vector<std::string> captions;
    std::vector<Ref<Button>> buttons;
    // Per button, its listeners' generation: it changes when they are wired anew.
    std::vector<std::uint64_t> generations;

    bool operator==(const OpenDialog& other) const {
        return root == other.root && texts == other.texts && captions == other.captions &&
               generations == other.generations;
    }
};

// The newest open dialog; one without a root when none is open. Main thread.
OpenDialog FindOpenDialog();

}  // namespace platform::engine
