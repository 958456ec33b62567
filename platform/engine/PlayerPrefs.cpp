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
};

std::unique_ptr<PreferenceStore>& Slot() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

std::shared_ptr<EarlyOpen>& Early() {
    static std::shared_ptr<EarlyOpen> early;
    return early;
}

// The early open's store once it is done, or nullptr when the caller must open its own.
std::unique_ptr<PreferenceStore> TakeEarly() {
    auto early = std::exchange(Early(), nullptr);
    if (!early || !early->taken.exchange(true))
        return nullptr;
    early->opened.get_future().get();
    if (early->folder != EngineSettings::Current().persistentDataFolder) {
        early->store.reset();
        return nullptr;
    }
    for (const auto& line : early->errors)
        Log::Error(line);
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

}  // namespace

void PlayerPrefs::OpenAhead() {
    if (Slot() || Early())
        return;
    auto early = std::make_shared<EarlyOpen>();
    early->folder = EngineSettings::Current().persistentDataFolder;
    Early() = early;
    WorkerPool::Submit([early] {
        if (early->taken.exchange(true))
            return;
        try {
            early->store = std::make_unique<PreferenceStore>(
                early->folder,
                [&errors = early->errors](std::string line) { errors.push_back(std::move(line)); });
        } catch (...) {
            // Out of memory: the first use fails as its own open would have.
            early->opened.set_exception(std::current_exception());
            return;
        }
        early->opened.set_value();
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
    return Store().Save();
}

void PlayerPrefs::ResetForTests() {
    // An early open still running must end before its store is dropped.
    if (auto early = std::exchange(Early(), nullptr); early && early->taken.exchange(true)) {
        early->opened.get_future().wait();
        early->store.reset();
    }
    Slot().reset();
}

}  // namespace platform::engine
