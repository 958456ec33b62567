#include "engine/PlayerPrefs.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineSettings.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/WorkerPool.h"

namespace platform::engine {

namespace {

// An open begun on a worker: whoever takes it first, the worker or the first
// use, opens the store.
struct EarlyOpen {
    std::filesystem::path folder;
    std::atomic<bool> taken = false;
    std::promise<void> opened;
    // Written by the worker before `opened` is set; read after.
    std::unique_ptr<PreferenceStore> store;
    std::vector<std::string> errors;
    // Set once the worker has started the store's log, which it does after
    // `opened`: until then it uses the store's database, and only a Save with
    // changes to write and closing need that.
    std::promise<void> logStarted;
};

std::unique_ptr<PreferenceStore>& Slot() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

std::shared_ptr<EarlyOpen>& Early() {
    static std::shared_ptr<EarlyOpen> early;
    return early;
}

// The worker's log start that the store in the slot still waits for.
std::shared_future<void>& PendingLogStart() {
    static std::shared_future<void> pending;
    return pending;
}

void WaitForLogStart() {
    if (auto& pending = PendingLogStart(); pending.valid()) {
        pending.wait();
        pending = {};
    }
}

// The early open's store once it is done, or nullptr when the caller must open its own.
std::unique_ptr<PreferenceStore> TakeEarly() {
    auto early = std::exchange(Early(), nullptr);
    if (!early || !early->taken.exchange(true))
        return nullptr;
    std::shared_future<void> logStarted = early->logStarted.get_future();
    early->opened.get_future().get();
    if (early->folder != EngineSettings::Current().persistentDataFolder) {
        logStarted.wait();
        early->store.reset();
        return nullptr;
    }
    for (const auto& line : early->errors)
        Log::Error(line);
    PendingLogStart() = std::move(logStarted);
    return std::move(early->store);
}

PreferenceStore& Store() {
    auto& store = Slot();
    if (!store)
        store = TakeEarly();
    if (!store)
        store = std::make_unique<PreferenceStore>(EngineSettings::Current().persistentDataFolder);
    return *store;
}

// On a worker, once `early` is taken by it.
void OpenEarly(EarlyOpen& early) {
    try {
        early.store = std::make_unique<PreferenceStore>(
            early.folder, [&errors = early.errors](std::string line) { errors.push_back(std::move(line)); });
    } catch (...) {
        // Out of memory: the first use fails as its own open would have.
        early.opened.set_exception(std::current_exception());
        early.logStarted.set_value();
        return;
    }
    // The first use may take the store from here on.
    PreferenceStore& store = *early.store;
    early.opened.set_value();
    store.StartLog();
    early.logStarted.set_value();
}

}  // namespace

void PlayerPrefs::OpenAhead() {
    if (Slot() || Early())
        return;
    auto early = std::make_shared<EarlyOpen>();
    early->folder = EngineSettings::Current().persistentDataFolder;
    Early() = early;
    WorkerPool::Submit([early] {
        if (!early->taken.exchange(true))
            OpenEarly(*early);
    });
}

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
    auto& store = Store();
    if (store.HasUnsavedChanges())
        WaitForLogStart();
    return store.Save();
}

void PlayerPrefs::ResetForTests() {
    // An early open still running must end before its store is dropped.
    if (auto early = std::exchange(Early(), nullptr); early && early->taken.exchange(true)) {
        early->logStarted.get_future().wait();
        early->store.reset();
    }
    WaitForLogStart();
    Slot().reset();
}

}  // namespace platform::engine
