#include "engine/PreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <ctime>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/WorkerPool.h"

namespace platform::engine {

namespace {

namespace fs = std::filesystem;

// Stored kind of a value. Floats are kept as their bit pattern: SQLite turns
// a NaN bound as a REAL into NULL, and the bits round-trip every float exactly.
enum class Kind : int { Text = 0, Int = 1, Float = 2 };

constexpr int SchemaVersion = 1;

// Write-ahead log with synchronous=FULL: a commit appends its pages to the log
// and syncs the log once, and is durable from then on. The log is folded back
// into the main file by checkpoints, which never run inside a Save (see
// ScheduleCheckpoint). Switched on only once a file has proved to be a store of
// ours, so that a file moved aside keeps the bytes it had.
constexpr const char* Settings = "PRAGMA synchronous = FULL; PRAGMA busy_timeout = 2000;";
// For the connection that starts the log (see StartLog), whose writes the next
// Save's sync makes durable.
constexpr const char* UnsyncedSettings = "PRAGMA synchronous = OFF; PRAGMA busy_timeout = 2000;";
constexpr const char* LogMode = "PRAGMA journal_mode = WAL";
// Where the log cannot be used (no shared memory for its index): the rollback
// journal, whose commit point is its deletion, so the folder is synced too.
constexpr const char* JournalFallback = "PRAGMA journal_mode = DELETE; PRAGMA synchronous = EXTRA;";

// Pages in the log above which a Save asks for a checkpoint: rare enough that
// the boot never meets one, small enough that the log stays a few megabytes.
constexpr int CheckpointPages = 1000;

constexpr const char* CreateSchema =
    "BEGIN;"
    "CREATE TABLE prefs(key BLOB NOT NULL PRIMARY KEY, kind INTEGER NOT NULL, value NOT NULL) WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "COMMIT;";

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql) {
        _rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Result of preparing; SQLITE_OK when the statement can run.
    int Prepared() const { return _rc; }
    sqlite3_stmt* Get() const { return _stmt; }

    // Bytes as a blob; an empty view is a zero-length blob, never NULL.
    void BindBytes(int index, std::string_view bytes) {
        sqlite3_bind_blob64(_stmt, index, bytes.empty() ? "" : bytes.data(), bytes.size(), SQLITE_STATIC);
    }
    void BindInt(int index, std::int64_t value) { sqlite3_bind_int64(_stmt, index, value); }

    std::string_view ColumnBytes(int index) const {
        auto* data = static_cast<const char*>(sqlite3_column_blob(_stmt, index));
        auto size = sqlite3_column_bytes(_stmt, index);
        return data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
    }

private:
    sqlite3_stmt* _stmt = nullptr;
    int _rc;
};

// Equal kind and equal bits (a NaN is the same as itself, -0 is not 0).
bool SameValue(const std::variant<std::string, std::int32_t, float>& a,
               const std::variant<std::string, std::int32_t, float>& b) {
    if (a.index() != b.index())
        return false;
    if (auto* x = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*x) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

// Results that mean the file's content is not a store of ours, as opposed to
// the file being out of reach (permissions, I/O, locks, memory), where the file
// is left alone.
bool IsCorruption(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // no such table or column: another schema
            return true;
        default:
            return false;
    }
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    return text;
}

// "<file>.corrupt-<time>", with a counter when an earlier one of the same
// second is still there, so that no kept file is overwritten.
fs::path AsideName(const fs::path& file) {
    std::string base = file.string() + ".corrupt-" + TimeStamp();
    fs::path aside = base;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n)
        aside = fmt::format("{}-{}", base, n);
    return aside;
}

// The files SQLite keeps beside a database: its journal, its log and the log's index.
constexpr const char* Companions[] = {"-journal", "-wal", "-shm"};

// Moves the file and its companions aside together: the journal or log of a
// bad file must not meet the fresh one.
bool MoveAside(const fs::path& file, const fs::path& aside, std::string& error) {
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const char* suffix : Companions) {
        fs::path companion = file.string() + suffix;
        if (fs::exists(fs::symlink_status(companion, ec)))
            fs::rename(companion, aside.string() + suffix, ec);
    }
    return true;
}

void RemoveWithCompanions(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    for (const char* suffix : Companions)
        fs::remove(file.string() + suffix, ec);
}

// Makes a file's content durable; the system's error when it cannot.
std::error_code SyncFile(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {errno, std::generic_category()};
    std::error_code error;
    if (::fdatasync(fd) != 0)
        error = {errno, std::generic_category()};
    ::close(fd);
    return error;
}

const char* NotSaved = "preferences are kept in memory only";

// Switches an open store to the write-ahead log, or to the synced rollback
// journal where the log cannot be used.
int UseLog(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, LogMode, -1, &statement, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        rc = mode && std::string_view(mode) == "wal"
                 ? SQLITE_OK
                 : sqlite3_exec(db, JournalFallback, nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(statement);
    return rc;
}

// A second connection to an existing store, with the given settings, or
// nullptr. It may run on any thread beside the store's own; while the store's
// connection is open, closing this one never folds or removes the log.
sqlite3* OpenBeside(const fs::path& file, const char* settings) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, settings, nullptr, nullptr, nullptr) == SQLITE_OK)
        return db;
    sqlite3_close_v2(db);
    return nullptr;
}

// Folds the log into the main file through a connection of its own, so that it
// may run on any thread while the store goes on saving (a passive checkpoint
// never waits for the writer). A store that is gone by then is left alone.
void Checkpoint(const fs::path& file) {
    sqlite3* db = OpenBeside(file, Settings);
    if (db)
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    sqlite3_close_v2(db);
}

}  // namespace

PreferenceStore::PreferenceStore(const fs::path& folder, const OpenErrors& openErrors)
    : _file(folder / FileName) {
    auto report = [&openErrors](std::string line) {
        if (openErrors)
            openErrors(std::move(line));
        else
            Log::Error(line);
    };
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        report(fmt::format("[PreferenceStore] cannot create the folder {} ({}); {}", folder.string(),
                           ec.message(), NotSaved));
        return;
    }

    auto status = fs::status(_file, ec);
    if (fs::exists(status)) {
        std::string reason;
        if (!fs::is_regular_file(status)) {
            reason = "not a regular file";
        } else {
            bool corrupt = false;
            if (Load(reason, corrupt))
                return;
            Close();
            _values.clear();
            if (!corrupt) {
                report(fmt::format("[PreferenceStore] cannot open {} ({}); {}", _file.string(), reason,
                                   NotSaved));
                return;
            }
        }
        fs::path aside = AsideName(_file);
        std::string error;
        if (!MoveAside(_file, aside, error)) {
            report(fmt::format(
                "[PreferenceStore] {} is not a preference store ({}) and cannot be moved aside ({}); {}",
                _file.string(), reason, error, NotSaved));
            return;
        }
        report(
            fmt::format("[PreferenceStore] {} is not a preference store ({}); moved it to {} and started an "
                        "empty store",
                        _file.string(), reason, aside.string()));
    }

    std::string reason;
    if (!CreateFresh(reason)) {
        Close();
        report(fmt::format("[PreferenceStore] cannot create {} ({}); {}", _file.string(), reason, NotSaved));
        return;
    }
}

PreferenceStore::~PreferenceStore() {
    Close();
}

void PreferenceStore::Close() {
    sqlite3_close_v2(_db);
    _db = nullptr;
}

bool PreferenceStore::Load(std::string& reason, bool& corrupt) {
    auto fail = [&](int rc) {
        reason = sqlite3_errmsg(_db);
        corrupt = IsCorruption(rc);
        return false;
    };
    int rc = sqlite3_open_v2(_file.c_str(), &_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc);
    if ((rc = sqlite3_exec(_db, Settings, nullptr, nullptr, nullptr)) != SQLITE_OK)
        return fail(rc);

    // Also rolls back the journal of a Save that was cut short. The first
    // problem found is enough to name in the log.
    Statement check(_db, "PRAGMA integrity_check(1)");
    if (check.Prepared() != SQLITE_OK)
        return fail(check.Prepared());
    rc = sqlite3_step(check.Get());
    if (rc != SQLITE_ROW)
        return fail(rc);
    auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.Get(), 0));
    if (!verdict || std::string_view(verdict) != "ok") {
        reason = fmt::format("integrity check: {}", verdict ? verdict : "");
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        corrupt = true;
        return false;
    }

    Statement version(_db, "PRAGMA user_version");
    if (version.Prepared() != SQLITE_OK)
        return fail(version.Prepared());
    if ((rc = sqlite3_step(version.Get())) != SQLITE_ROW)
        return fail(rc);
    if (int found = sqlite3_column_int(version.Get(), 0); found != SchemaVersion) {
        reason = fmt::format("schema version {}", found);
        corrupt = true;
        return false;
    }

    Statement rows(_db, "SELECT key, kind, value FROM prefs");
    if (rows.Prepared() != SQLITE_OK)
        return fail(rows.Prepared());
    while ((rc = sqlite3_step(rows.Get())) == SQLITE_ROW) {
        sqlite3_stmt* row = rows.Get();
        bool valid = sqlite3_column_type(row, 0) == SQLITE_BLOB;
        std::int64_t number = sqlite3_column_int64(row, 2);
        Value value;
        switch (sqlite3_column_int(row, 1)) {
            case static_cast<int>(Kind::Text):
                valid = valid && sqlite3_column_type(row, 2) == SQLITE_BLOB;
                value = std::string(rows.ColumnBytes(2));
                break;
            case static_cast<int>(Kind::Int):
                valid = valid && sqlite3_column_type(row, 2) == SQLITE_INTEGER &&
                        number >= std::numeric_limits<std::int32_t>::min() &&
                        number <= std::numeric_limits<std::int32_t>::max();
                value = static_cast<std::int32_t>(number);
                break;
            case static_cast<int>(Kind::Float):
                valid = valid && sqlite3_column_type(row, 2) == SQLITE_INTEGER && number >= 0 &&
                        number <= std::numeric_limits<std::uint32_t>::max();
                value = std::bit_cast<float>(static_cast<std::uint32_t>(number));
                break;
            default:
                valid = false;
        }
        if (!valid) {
            reason = "a value of unknown form";
            corrupt = true;
            return false;
        }
        _values.insert_or_assign(std::string(rows.ColumnBytes(0)), std::move(value));
    }
    if (rc != SQLITE_DONE)
        return fail(rc);
    if ((rc = UseLog(_db)) != SQLITE_OK)
        return fail(rc);
    WatchLog();
    return true;
}

bool PreferenceStore::CreateFresh(std::string& reason) {
    // Built under a temporary name and moved into place, so that a crash while
    // creating leaves no store file rather than a half-made one.
    // Nothing needs syncing until the whole file is written: a file cut short
    // is never moved into place.
    fs::path building = _file.string() + ".new";
    RemoveWithCompanions(building);
    std::error_code ec;
    auto fail = [&](int rc) {
        reason = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        Close();
        RemoveWithCompanions(building);
        return false;
    };
    int rc = sqlite3_open_v2(building.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(_db, "PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = UseLog(_db);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(_db, CreateSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc);
    // Closed before the move: the log, folded in at the close, is named after
    // the path opened.
    Close();
    if ((ec = SyncFile(building))) {
        reason = ec.message();
        RemoveWithCompanions(building);
        return false;
    }
    fs::rename(building, _file, ec);
    if (ec) {
        reason = ec.message();
        RemoveWithCompanions(building);
        return false;
    }
    // The move needs no sync of its own: the first Save creates the log (or
    // journal), and SQLite syncs the folder before that Save returns. Until
    // then the store holds nothing a power loss could take.

    rc = sqlite3_open_v2(_file.c_str(), &_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(_db, Settings, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = UseLog(_db);
    if (rc != SQLITE_OK) {
        reason = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        return false;
    }
    WatchLog();
    return true;
}

void PreferenceStore::WatchLog() {
    sqlite3_wal_hook(
        _db,
        [](void* self, sqlite3*, const char*, int pages) {
            static_cast<PreferenceStore*>(self)->_logPages = pages;
            return SQLITE_OK;
        },
        this);
}

void PreferenceStore::ScheduleCheckpoint() {
    if (_logPages < CheckpointPages || _checkpointQueued->exchange(true))
        return;
    WorkerPool::Submit([file = _file, queued = _checkpointQueued] {
        Checkpoint(file);
        queued->store(false);
    });
}

void PreferenceStore::Set(std::string_view key, Value value) {
    auto it = _values.find(key);
    if (it == _values.end()) {
        _values.emplace(std::string(key), std::move(value));
    } else {
        // A key that already holds this very value needs no write: either it
        // is saved so, or it is marked changed already.
        if (SameValue(it->second, value))
            return;
        it->second = std::move(value);
    }
    _changed.emplace(key);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Set(key, Value(std::in_place_type<std::string>, value));
}
void PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    Set(key, value);
}
void PreferenceStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = _values.find(key);
    if (it != _values.end())
        if (auto* text = std::get_if<std::string>(&it->second))
            return *text;
    return std::string(defaultValue);
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    auto it = _values.find(key);
    if (it != _values.end())
        if (auto* number = std::get_if<std::int32_t>(&it->second))
            return *number;
    return defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = _values.find(key);
    if (it != _values.end())
        if (auto* number = std::get_if<float>(&it->second))
            return *number;
    return defaultValue;
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return _values.find(key) != _values.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end())
        return;
    _values.erase(it);
    _changed.emplace(key);
}

void PreferenceStore::DeleteAll() {
    _values.clear();
    _changed.clear();
    _cleared = true;
}

bool PreferenceStore::Save() {
    if (!_db) {
        Log::Error(fmt::format("[PreferenceStore] cannot save {}: the store is not open; {}", _file.string(),
                               NotSaved));
        return false;
    }
    if (!HasUnsavedChanges())
        return true;
    std::string reason;
    if (!WriteChanges(reason)) {
        if (!sqlite3_get_autocommit(_db))
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        Log::Error(fmt::format("[PreferenceStore] saving {} failed ({}); the file keeps its last saved state",
                               _file.string(), reason));
        return false;
    }
    _changed.clear();
    _cleared = false;
    ScheduleCheckpoint();
    return true;
}

bool PreferenceStore::InLog() const {
    Statement mode(_db, "PRAGMA journal_mode");
    if (mode.Prepared() != SQLITE_OK || sqlite3_step(mode.Get()) != SQLITE_ROW)
        return false;
    auto* name = reinterpret_cast<const char*>(sqlite3_column_text(mode.Get(), 0));
    return name && std::string_view(name) == "wal";
}

void PreferenceStore::StartLog() {
    // A rollback journal is never started ahead: a commit there that does not
    // sync could tear the file itself.
    if (!_db || !InLog())
        return;
    // Through a connection that never syncs: the log's header and this commit,
    // which changes no value, need no sync of their own, since the next Save's
    // sync of the log makes them durable together with its values, before it
    // returns. The store's own connection would sync the header and the commit
    // apart. Rewriting the schema version leaves every value as it is but
    // gives the log its first frame.
    sqlite3* db = OpenBeside(_file, UnsyncedSettings);
    if (!db)
        return;
    const std::string commit =
        fmt::format("BEGIN IMMEDIATE; PRAGMA user_version = {}; COMMIT;", SchemaVersion);
    if (sqlite3_exec(db, commit.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK &&
        !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

bool PreferenceStore::WriteChanges(std::string& reason) {
    auto fail = [&] {
        reason = sqlite3_errmsg(_db);
        return false;
    };
    if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail();
    if (_cleared && sqlite3_exec(_db, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail();

    Statement upsert(_db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)");
    Statement remove(_db, "DELETE FROM prefs WHERE key = ?1");
    if (upsert.Prepared() != SQLITE_OK || remove.Prepared() != SQLITE_OK)
        return fail();
    for (const std::string& key : _changed) {
        auto it = _values.find(key);
        Statement& statement = it == _values.end() ? remove : upsert;
        sqlite3_reset(statement.Get());
        statement.BindBytes(1, key);
        if (it != _values.end()) {
            if (auto* text = std::get_if<std::string>(&it->second)) {
                upsert.BindInt(2, static_cast<int>(Kind::Text));
                upsert.BindBytes(3, *text);
            } else if (auto* number = std::get_if<std::int32_t>(&it->second)) {
                upsert.BindInt(2, static_cast<int>(Kind::Int));
                upsert.BindInt(3, *number);
            } else {
                upsert.BindInt(2, static_cast<int>(Kind::Float));
                upsert.BindInt(3, std::bit_cast<std::uint32_t>(std::get<float>(it->second)));
            }
        }
        if (sqlite3_step(statement.Get()) != SQLITE_DONE)
            return fail();
    }
    if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail();
    return true;
}

}  // namespace platform::engine
