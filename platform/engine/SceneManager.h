#pragma once

#include "engine/Scene.h"

namespace platform::engine {

// Scenes by build index, from the packaged scene list (SceneDescription.h).
// Main thread.
class SceneManager {
public:
    // Loads the scene with this build index in place of the current one, at
    // once: reads and checks the scene list and the scene's description, then
    // destroys every object not kept across scene loads, makes the new scene
    // the active one and builds its objects (SceneDescription::Instantiate).
    // Raises SceneLoadError, with nothing destroyed, when the list or the
    // description is missing or unusable or the index is not in the list.
    // Code of a destroyed object that called this goes on safely to its end or
    // next co_await (see EngineObject::Destroy).
    static void LoadScene(int buildIndex);
    // The scene loaded last; the initial scene before the first load.
    static Scene GetActiveScene();
};

}  // namespace platform::engine
