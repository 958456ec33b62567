#pragma once

#include <cstdint>
#include <string>

namespace AOT::LocalSave {

// A storage back-end for small settings by key. Getters return the stored
// value, or defaultValue when the key holds none; Remove deletes one key, Clear
// every key; Save makes all changes survive a restart. Main thread; reports no
// failure.
class ILocalStorage {
public:
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    virtual void SetInt(const std::string& key, std::int32_t value) = 0;
    virtual std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual float GetFloat(const std::string& key, float defaultValue) = 0;
    virtual void Remove(const std::string& key) = 0;
    virtual void Clear() = 0;
    virtual void Save() = 0;
    virtual bool HasKey(const std::string& key) = 0;

    // Declared after the ten operations so that they keep slots 0 to 9.
    virtual ~ILocalStorage() = default;
};

}  // namespace AOT::LocalSave
