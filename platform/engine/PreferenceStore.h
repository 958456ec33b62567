#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace platform::engine {

// Text, integer and float values by key that survive a restart once saved.
// Values set are visible at once; Save writes every change since the last Save
// in one transaction, so that a crash or power loss at any moment leaves
// exactly the last saved state on disk. A key holds one value of one kind;
// setting a value of another kind replaces it. Keys and text values are byte
// strings (UTF-8 or anything else, the empty key included).
//
// The store lives in the file "prefs.sqlite" of the folder it is opened on,
// kept with a write-ahead log ("prefs.sqlite-wal"): a Save appends to the log
// and syncs it once. The log is folded back into the file on a worker of the
// engine's pool once it has grown large (never inside a Save), and when the
// store is closed.
// A file that cannot be read as a store (not a database, truncated, wrong
// schema, failed integrity check, a directory) is moved aside under a
// time-stamped name ("prefs.sqlite.corrupt-20270101_120000"), an error line
// says where, and an empty store takes its place. When no store file can be
// opened or created at all, the store keeps its values in memory only and logs
// an error; every Save then logs an error. Never throws (short of memory
// exhaustion).
//
// One thread at a time (the engine uses it on the main thread); the
// constructor and Save block on file I/O: one sync per Save that changes
// something, two more (the log's header and the folder) for the first such
// Save after opening, one (the folder) after StartLog; a new store's file is
// synced once before it is moved into place; a Save with nothing new to write
// touches no file.
class PreferenceStore {
public:
    static constexpr std::string_view FileName = "prefs.sqlite";

    // Where the error lines of the opening go: written at once by default; an
    // open on another thread collects them to be written later, in their place.
    using OpenErrors = std::function<void(std::string)>;

    // Opens the store in the folder, creating the folder and the file as needed.
    explicit PreferenceStore(const std::filesystem::path& folder, const OpenErrors& openErrors = {});
    // Closes the store without saving: unsaved changes are lost. Folds the log
    // into the file (the last connection to it does; at quit, that is this one).
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);

    // The value under the key, or defaultValue when the key is missing or
    // holds a value of another kind.
    std::string GetString(std::string_view key, std::string_view defaultValue) const;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const;
    float GetFloat(std::string_view key, float defaultValue) const;

    // True when the key holds a value of any kind.
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Makes every change durable; returns true once it is. On failure, and
    // always when the store is in memory only, logs an error, leaves the file
    // as it was and keeps the changes pending for a later Save; returns false.
    bool Save();

    // True when a Save has changes to write (and so uses the database).
    bool HasUnsavedChanges() const { return _cleared || !_changed.empty(); }

    // Starts the write-ahead log with a commit that changes no value and is
    // not synced, so that the next Save writes no log header and syncs the log
    // once (and the folder, the first time). Blocks on file I/O; for a worker
    // that opens the store ahead of its use: uses only the database, so the
    // values may be read and set meanwhile on another thread, but not saved.
    // Does nothing where the store keeps a rollback journal. A failure leaves
    // the store as it was and the log's header to the next Save; nothing is
    // logged.
    void StartLog();

private:
    using Value = std::variant<std::string, std::int32_t, float>;

    // Opens the existing file and reads it into _values; on failure gives the
    // reason and whether the file itself is unusable (rather than out of reach).
    bool Load(std::string& reason, bool& corrupt);
    bool CreateFresh(std::string& reason);
    // Whether the store's connection keeps the write-ahead log.
    bool InLog() const;
    void Close();
    void Set(std::string_view key, Value value);
    bool WriteChanges(std::string& reason);
    // Notes the log's size after each commit.
    void WatchLog();
    // Queues one checkpoint on the worker pool once the log is large.
    void ScheduleCheckpoint();

    std::filesystem::path _file;
    sqlite3* _db = nullptr;
    std::map<std::string, Value, std::less<>> _values;
    // Keys set or deleted since the last Save; with _cleared, all keys first.
    std::set<std::string, std::less<>> _changed;
    bool _cleared = false;
    // Pages in the log after the last commit.
    int _logPages = 0;
    // Shared with the queued checkpoint, which may outlive the store.
    std::shared_ptr<std::atomic<bool>> _checkpointQueued = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace platform::engine
