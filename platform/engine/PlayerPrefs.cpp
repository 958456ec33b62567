#include "engine/PlayerPrefs.h"

#include <memory>

#include "engine/EngineSettings.h"
#include "engine/PreferenceStore.h"

namespace platform::engine {

namespace {

std::unique_ptr<PreferenceStore>& Slot() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

PreferenceStore& Store() {
    auto& store = Slot();
    if (!store)
        store = std::make_unique<PreferenceStore>(EngineSettings::Current().persistentDataFolder);
    return *store;
}

}  // namespace

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return Store().GetString(key, defaultValue);
}
void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
    Store().SetInt(key, value);
}
std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    return Store().GetInt(key, defaultValue);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Store().SetFloat(key, value);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}
void PlayerPrefs::DeleteKey(std::string_view key) {
    Store().DeleteKey(key);
}
void PlayerPrefs::DeleteAll() {
    Store().DeleteAll();
}
bool PlayerPrefs::HasKey(std::string_view key) {
    return Store().HasKey(key);
}
bool PlayerPrefs::Save() {
    return Store().Save();
}

void PlayerPrefs::ResetForTests() {
    Slot().reset();
}

}  // namespace platform::engine
