#include "support/EngineTestScope.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/Engine.h"
#include "engine/EngineSettings.h"

namespace platform::engine {

EngineTestScope::EngineTestScope() {
    Engine::ResetForTests();
    Engine::SetVirtualClock(true);
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("EngineTestScope: cannot create a temporary directory");
    _folder = pattern;
    auto& settings = EngineSettings::Current();
    settings.resourcesFolder = _folder / "resources";
    settings.streamingAssetsFolder = _folder / "assets";
    settings.persistentDataFolder = _folder / "data";
    for (auto* folder :
         {&settings.resourcesFolder, &settings.streamingAssetsFolder, &settings.persistentDataFolder})
        std::filesystem::create_directories(*folder);
}

EngineTestScope::~EngineTestScope() {
    Engine::ResetForTests();
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
}

void EngineTestScope::WriteResource(std::string_view fileName, std::string_view text) const {
    auto path = _folder / "resources" / std::filesystem::path(fileName);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file.flush())
        throw std::runtime_error("EngineTestScope: cannot write " + path.string());
}

}  // namespace platform::engine
