#pragma once

#include "Script.AOT/LocalSave/ILocalStorage.h"

namespace AOT::LocalSave {

// The back-end over the engine's persistent preference store; each operation is
// the store's operation of the same meaning. Main thread.
class PlayerPrefsStorage : public ILocalStorage {
public:
    void SetString(const std::string& key, const std::string& value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    void SetInt(const std::string& key, std::int32_t value) override;
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) override;
    void SetFloat(const std::string& key, float value) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    void Remove(const std::string& key) override;
    void Clear() override;
    void Save() override;
    bool HasKey(const std::string& key) override;
};

}  // namespace AOT::LocalSave
