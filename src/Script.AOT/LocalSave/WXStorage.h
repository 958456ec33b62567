#pragma once

#include <optional>

#include "Script.AOT/LocalSave/ILocalStorage.h"

namespace AOT::LocalSave {

// The back-end of the mini-game host, which keeps every value as text through
// SetString and GetString. In this build those two store nothing, so every
// getter gives its default (a float default after a round trip through decimal
// text) and HasKey is false. Nothing creates one. Main thread.
class WXStorage : public ILocalStorage {
public:
    void SetString(const std::string& key, const std::string& value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    // Stores the value's decimal text.
    void SetInt(const std::string& key, std::int32_t value) override;
    // The stored decimal text as an integer; defaultValue when it does not parse.
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) override;
    void SetFloat(const std::string& key, float value) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    void Remove(const std::string& key) override;
    void Clear() override;
    void Save() override;
    // True when the stored text is not empty.
    bool HasKey(const std::string& key) override;

    // The version data the host preloaded; none in this build.
    static std::optional<std::string> GetPreloadedVersionData();
};

}  // namespace AOT::LocalSave
