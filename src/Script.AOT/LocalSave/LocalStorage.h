#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Script.AOT/LocalSave/ILocalStorage.h"

namespace AOT::LocalSave {

// The process-wide settings store. Each operation forwards, arguments and
// result unchanged, to the one back-end chosen on first use: a
// PlayerPrefsStorage, kept until the process ends. Main thread; no lock.
class LocalStorage {
public:
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static void SetInt(const std::string& key, std::int32_t value);
    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue);
    static void Remove(const std::string& key);
    static void Clear();
    static void Save();
    static bool HasKey(const std::string& key);

private:
    static ILocalStorage& Storage();

    static std::unique_ptr<ILocalStorage> _storage;
};

}  // namespace AOT::LocalSave
