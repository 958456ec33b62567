#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::engine {

// The process-wide preference store, opened on first use in the persistent
// data folder of the current EngineSettings (see PreferenceStore for the file,
// durability and failure handling). Main thread only; the first use and Save
// block on file I/O. Never throws.
class PlayerPrefs {
public:
    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, std::int32_t value);
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static bool HasKey(std::string_view key);
    // Makes all changes durable; false (and an error line) when they could not be.
    static bool Save();

    // Main thread; never blocks. Begins opening the store on a worker of the
    // engine's pool, so that the first use, which waits for that open, finds it
    // done; the worker then starts the store's log (see
    // PreferenceStore::StartLog), for which the first Save waits. The open's
    // error lines are written at the first use, as if it opened the store
    // then. A worker that has not begun by the first use leaves the open to
    // it; a first use under another persistent data folder drops the early
    // store and opens its own. Does nothing once the store is open or an open
    // is under way.
    static void OpenAhead();

    // Test-only: closes the store without saving; the next use reopens it from
    // disk with the settings current then.
    static void ResetForTests();
};

}  // namespace platform::engine
