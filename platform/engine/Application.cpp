#include "engine/Application.h"

#include "engine/EngineCore.h"

namespace platform::engine {

void Application::Quit() {
    EngineCore::Get().RequestQuit();
}
bool Application::IsQuitRequested() {
    return EngineCore::Get().IsQuitRequested();
}

RuntimePlatform Application::GetPlatform() {
    return EngineSettings::Current().platform;
}
bool Application::IsDebugBuild() {
    return EngineSettings::Current().isDebugBuild;
}
std::filesystem::path Application::GetResourcesFolder() {
    return EngineSettings::Current().resourcesFolder;
}
std::filesystem::path Application::GetStreamingAssetsFolder() {
    return EngineSettings::Current().streamingAssetsFolder;
}
std::filesystem::path Application::GetPersistentDataFolder() {
    return EngineSettings::Current().persistentDataFolder;
}

}  // namespace platform::engine
