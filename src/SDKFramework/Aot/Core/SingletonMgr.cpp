/*
 * Holds the registry in one function-local state object that the static methods reach through
 * GetState. Plain singletons live in a list, which sets the order of a full release, and in a name
 * map, which serves lookups; engine-object singletons and their scene objects live in two maps
 * keyed by the object's name. The containers hold shared references, so an entry keeps its
 * singleton alive until it is erased. TSDKSingleton feeds the plain side: Instance() retains, and
 * its Release() comes back here to unregister.
 */
#include "SDKFramework/Aot/Core/SingletonMgr.h"

#include <algorithm>
#include <map>

#include "engine/EngineObject.h"
#include "engine/SceneManager.h"

namespace Brul::SDKFramework {

using platform::engine::EngineObject;
using platform::engine::GameObject;
using platform::engine::Ref;

namespace {

// std::less<> lets the maps be searched with a string_view without building a std::string.
struct State {
    std::vector<std::shared_ptr<ISingleton>> _iSingletonList;
    std::map<std::string, std::shared_ptr<ISingleton>, std::less<>> _iSingletonDic;
    std::map<std::string, Ref<GameObject>, std::less<>> _gameObjects;
    std::map<std::string, std::shared_ptr<IUnitySingleton>, std::less<>> _iUnitySingletonDic;
    Ref<GameObject> _root;
};

State& GetState() {
    // Built on the first call, so the registry is ready even when another static initializer uses
    // it.
    static State state;
    return state;
}

// Returns a copy, empty when the name is missing. For singletons the copy is a strong reference,
// which keeps the object alive while its own Release erases the map entry.
template <class Map>
typename Map::mapped_type Lookup(const Map& map, std::string_view name) {
    auto found = map.find(name);
    return found == map.end() ? typename Map::mapped_type() : found->second;
}

}  // namespace

Ref<GameObject> SingletonMgr::Root() {
    auto& root = GetState()._root;
    if (root)
        return root;
    root = GameObject::Find("TEngineMgr");
    // A new object starts at the world origin.
    if (!root)
        root = GameObject::Create("TEngineMgr");
    EngineObject::DontDestroyOnLoad(root);
    return root;
}

void SingletonMgr::Retain(const std::shared_ptr<ISingleton>& go) {
    if (!go)
        return;
    auto& state = GetState();
    // Retaining A and then B under the name "x" leaves both in the list but only B in the map:
    // GetSingleton("x") then gives A and PublicGetSingleton("x") gives B.
    state._iSingletonList.push_back(go);
    state._iSingletonDic[go->GetName()] = go;
}

void SingletonMgr::Retain(const Ref<GameObject>& go, const std::shared_ptr<IUnitySingleton>& ins) {
    if (!go || !ins)
        return;
    auto& state = GetState();
    const std::string& name = go->GetName();
    state._iUnitySingletonDic.try_emplace(name, ins);
    state._gameObjects.try_emplace(name, go);
}

void SingletonMgr::Release(const Ref<GameObject>& go) {
    if (!go)
        return;
    auto& state = GetState();
    const std::string name = go->GetName();
    if (auto found = state._iUnitySingletonDic.find(name); found != state._iUnitySingletonDic.end())
        state._iUnitySingletonDic.erase(found);
    if (auto found = state._gameObjects.find(name); found != state._gameObjects.end()) {
        state._gameObjects.erase(found);
        EngineObject::Destroy(go);
    }
}

void SingletonMgr::Release(const std::shared_ptr<ISingleton>& go) {
    if (!go)
        return;
    auto& state = GetState();
    auto& list = state._iSingletonList;
    // Compares pointers, not names.
    if (auto found = std::find(list.begin(), list.end(), go); found != list.end())
        list.erase(found);
    if (auto found = state._iSingletonDic.find(go->GetName()); found != state._iSingletonDic.end())
        state._iSingletonDic.erase(found);
}

void SingletonMgr::Release() {
    auto& state = GetState();
    state._iUnitySingletonDic.clear();
    // Taking the map out first means that a call back into the registry during the loop cannot
    // disturb the iteration.
    auto objects = std::move(state._gameObjects);
    state._gameObjects.clear();
    for (auto& [name, object] : objects)
        if (object)
            EngineObject::Destroy(object);
    state._iSingletonDic.clear();
    // A singleton's Release may take itself out of the list meanwhile.
    auto singletons = state._iSingletonList;
    // The copied list holds references too, so each singleton outlives its own Release; one
    // retained twice is called twice.
    for (auto& singleton : singletons)
        singleton->Release();
    state._iSingletonList.clear();
}

void SingletonMgr::TryReleaseUnitySingletonByNames(const std::vector<std::string>& names) {
    for (auto& name : names)
        TryReleaseIUnitySingletonByName(name);
}

void SingletonMgr::TryReleaseIUnitySingletonByName(std::string_view name) {
    if (auto singleton = PublicGetUnitySingleton(name))
        singleton->OnRelease();
}

std::shared_ptr<IUnitySingleton> SingletonMgr::PublicGetUnitySingleton(std::string_view name) {
    return Lookup(GetState()._iUnitySingletonDic, name);
}

void SingletonMgr::TryReleaseTSingletonByNames(const std::vector<std::string>& names) {
    for (auto& name : names)
        TryReleaseISingletonByName(name);
}

void SingletonMgr::TryReleaseISingletonByName(std::string_view name) {
    if (auto singleton = PublicGetSingleton(name))
        singleton->Release();
}

std::shared_ptr<ISingleton> SingletonMgr::PublicGetSingleton(std::string_view name) {
    return Lookup(GetState()._iSingletonDic, name);
}

Ref<GameObject> SingletonMgr::GetGameObject(std::string_view name) {
    return Lookup(GetState()._gameObjects, name);
}

bool SingletonMgr::ContainsKey(std::string_view name) {
    return GetState()._gameObjects.contains(name);
}

std::shared_ptr<ISingleton> SingletonMgr::GetSingleton(std::string_view name) {
    for (auto& singleton : GetState()._iSingletonList)
        if (singleton->GetName() == name)
            return singleton;
    return nullptr;
}

void SingletonMgr::ReStart() {
    Release();
    platform::engine::SceneManager::LoadScene(0);
}

void SingletonMgr::ResetForTests() {
    // An instance held by TSDKSingleton survives this, and its Instance() then returns it without
    // registering it again.
    GetState() = State();
}

}  // namespace Brul::SDKFramework
