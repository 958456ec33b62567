#include "Script.AOT/LocalSave/LocalStorage.h"

#include "Script.AOT/LocalSave/PlayerPrefsStorage.h"

namespace AOT::LocalSave {

std::unique_ptr<ILocalStorage> LocalStorage::_storage;

ILocalStorage& LocalStorage::Storage() {
    if (!_storage)
        _storage = std::make_unique<PlayerPrefsStorage>();
    return *_storage;
}

void LocalStorage::SetString(const std::string& key, const std::string& value) {
    Storage().SetString(key, value);
}
std::string LocalStorage::GetString(const std::string& key, const std::string& defaultValue) {
    return Storage().GetString(key, defaultValue);
}
void LocalStorage::SetInt(const std::string& key, std::int32_t value) {
    Storage().SetInt(key, value);
}
std::int32_t LocalStorage::GetInt(const std::string& key, std::int32_t defaultValue) {
    return Storage().GetInt(key, defaultValue);
}
void LocalStorage::SetFloat(const std::string& key, float value) {
    Storage().SetFloat(key, value);
}
float LocalStorage::GetFloat(const std::string& key, float defaultValue) {
    return Storage().GetFloat(key, defaultValue);
}
void LocalStorage::Remove(const std::string& key) {
    Storage().Remove(key);
}
void LocalStorage::Clear() {
    Storage().Clear();
}
void LocalStorage::Save() {
    Storage().Save();
}
bool LocalStorage::HasKey(const std::string& key) {
    return Storage().HasKey(key);
}

}  // namespace AOT::LocalSave
