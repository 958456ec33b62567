#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SDKFramework/Aot/Core/ISingleton.h"
#include "SDKFramework/Aot/Core/IUnitySingleton.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace Brul::SDKFramework {

// Process-wide registry of the SDK bridge's singletons: plain singletons in
// the order of retention and by name, engine-object singletons and their
// scene objects by the scene object's name; the kept root object
// "TEngineMgr"; release of one, several or all; restart of the game. Names
// compare exactly. Main thread only (scene objects are found, created and
// destroyed here); nothing is logged and nothing raises: a missing name or
// argument gives nothing and changes nothing.
class SingletonMgr {
public:
    // The root object "TEngineMgr", kept across scene loads: the stored one
    // while it exists, else the first active object of that name, else a new
    // one.
    static platform::engine::Ref<platform::engine::GameObject> Root();

    // Appends `go` to the list (no test for duplicates) and makes it the
    // entry under its name.
    static void Retain(const std::shared_ptr<ISingleton>& go);
    // Under the object's name: adds `ins` and `go`, each only when its map
    // has no entry of that name yet.
    static void Retain(const platform::engine::Ref<platform::engine::GameObject>& go,
                       const std::shared_ptr<IUnitySingleton>& ins);

    // Removes the object's name from both maps; destroys `go` when the name
    // was in the object map (whichever object it named).
    static void Release(const platform::engine::Ref<platform::engine::GameObject>& go);
    // Removes the first occurrence of `go` from the list and the entry under
    // its name (whichever singleton it names).
    static void Release(const std::shared_ptr<ISingleton>& go);
    // Releases everything: forgets the engine-object singletons (no
    // OnRelease), destroys the registered scene objects, then calls Release
    // of every listed singleton, first retained first, and empties the list.
    static void Release();

    static void TryReleaseUnitySingletonByNames(const std::vector<std::string>& names);
    // Calls OnRelease of the engine-object singleton under the name; removes
    // and destroys nothing.
    static void TryReleaseIUnitySingletonByName(std::string_view name);
    static std::shared_ptr<IUnitySingleton> PublicGetUnitySingleton(std::string_view name);

    static void TryReleaseTSingletonByNames(const std::vector<std::string>& names);
    // Calls Release of the singleton under the name.
    static void TryReleaseISingletonByName(std::string_view name);
    static std::shared_ptr<ISingleton> PublicGetSingleton(std::string_view name);
    static platform::engine::Ref<platform::engine::GameObject> GetGameObject(std::string_view name);

    static bool ContainsKey(std::string_view name);
    // The first listed singleton whose name is `name`.
    static std::shared_ptr<ISingleton> GetSingleton(std::string_view name);

    // Releases everything, then loads the scene with build index 0.
    static void ReStart();

    // Test-only: forgets every entry and the root without calling anything.
    static void ResetForTests();
};

}  // namespace Brul::SDKFramework
