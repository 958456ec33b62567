#include "engine/SceneManager.h"

#include <nlohmann/json.hpp>

#include "engine/EngineCore.h"
#include "engine/Resources.h"
#include "engine/SceneDescription.h"

namespace platform::engine {

namespace {

constexpr const char* SceneListName = "scenes";

std::vector<std::string> ReadSceneList() {
    auto text = Resources::LoadText(SceneListName);
    if (!text)
        throw SceneLoadError("scene list: the packaged resource \"scenes\" is missing");
    nlohmann::json list;
    try {
        list = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& error) {
        throw SceneLoadError(std::string("scene list: ") + error.what());
    }
    std::vector<std::string> names;
    if (list.is_array())
        for (auto& name : list)
            if (name.is_string())
                names.push_back(name.get<std::string>());
    if (!list.is_array() || names.size() != list.size())
        throw SceneLoadError("scene list: expected an array of scene resource names");
    return names;
}

}  // namespace

void SceneManager::LoadScene(int buildIndex) {
    auto names = ReadSceneList();
    if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= names.size())
        throw SceneLoadError("no scene has the build index " + std::to_string(buildIndex) +
                             " (the scene list has " + std::to_string(names.size()) + ")");
    auto& name = names[static_cast<std::size_t>(buildIndex)];
    auto text = Resources::LoadText(name);
    if (!text)
        throw SceneLoadError("scene " + name + ": the packaged resource is missing");
    auto description = SceneDescription::Parse(*text, "scene " + name);
    EngineCore::Get().BeginScene(buildIndex, name);
    description.Instantiate();
}

Scene SceneManager::GetActiveScene() {
    return EngineCore::Get().ActiveScene();
}

}  // namespace platform::engine
