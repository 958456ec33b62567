#include "Script.AOT/LocalSave/PlayerPrefsStorage.h"

#include "engine/PlayerPrefs.h"

namespace AOT::LocalSave {

using platform::engine::PlayerPrefs;

void PlayerPrefsStorage::SetString(const std::string& key, const std::string& value) {
    PlayerPrefs::SetString(key, value);
}
std::string PlayerPrefsStorage::GetString(const std::string& key, const std::string& defaultValue) {
    return PlayerPrefs::GetString(key, defaultValue);
}
void PlayerPrefsStorage::SetInt(const std::string& key, std::int32_t value) {
    PlayerPrefs::SetInt(key, value);
}
std::int32_t PlayerPrefsStorage::GetInt(const std::string& key, std::int32_t defaultValue) {
    return PlayerPrefs::GetInt(key, defaultValue);
}
void PlayerPrefsStorage::SetFloat(const std::string& key, float value) {
    PlayerPrefs::SetFloat(key, value);
}
float PlayerPrefsStorage::GetFloat(const std::string& key, float defaultValue) {
    return PlayerPrefs::GetFloat(key, defaultValue);
}
void PlayerPrefsStorage::Remove(const std::string& key) {
    PlayerPrefs::DeleteKey(key);
}
void PlayerPrefsStorage::Clear() {
    PlayerPrefs::DeleteAll();
}
void PlayerPrefsStorage::Save() {
    PlayerPrefs::Save();
}
bool PlayerPrefsStorage::HasKey(const std::string& key) {
    return PlayerPrefs::HasKey(key);
}

}  // namespace AOT::LocalSave
