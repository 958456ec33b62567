#pragma once

#include <string>

namespace platform::engine {

// The identity of a loaded scene. Every load gets its own handle, also a
// second load of the same build index, so an object remembers the very load
// it belongs to. Objects kept across scene loads belong to the scene
// DontDestroyOnLoadScene(); objects made before the first load, to the initial
// scene (handle 0, build index -1, empty name).
struct Scene {
    int handle = 0;
    int buildIndex = -1;
    // The scene's resource name.
    std::string name;

    bool operator==(const Scene&) const = default;
};

inline Scene DontDestroyOnLoadScene() {
    return Scene{-1, -1, "DontDestroyOnLoad"};
}

}  // namespace platform::engine
