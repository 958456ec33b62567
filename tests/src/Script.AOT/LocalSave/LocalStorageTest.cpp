/*
 * Checks a static key-value facade over the engine's PlayerPrefs: defaults for missing keys,
 * removal, wiping and what survives a restart. Values pass through the facade into the engine
 * store, and Save decides which of them are still there once the store is reopened.
 */
#include "Script.AOT/LocalSave/LocalStorage.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/EngineSettings.h"
#include "engine/PlayerPrefs.h"

namespace AOT::LocalSave {
namespace {

namespace fs = std::filesystem;
using platform::engine::EngineSettings;
using platform::engine::PlayerPrefs;

// Each test gets its own persistent data folder; reopening the store there
// stands in for a restart of the application.
class LocalStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the text must be writable and must
        // end with them.
        std::string pattern = (fs::temp_directory_path() / "localstorage-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
        // The folder has to be set before the reset, so that the store is next opened there.
        EngineSettings::Current().persistentDataFolder = _folder;
        PlayerPrefs::ResetForTests();
    }
    void TearDown() override {
        // The store is let go before its folder setting is undone and the folder is deleted.
        PlayerPrefs::ResetForTests();
        EngineSettings::ResetForTests();
        fs::remove_all(_folder);
    }

    // Drops the values held in memory without saving them, which the last test depends on.
    static void Restart() { PlayerPrefs::ResetForTests(); }

    fs::path _folder;
};

TEST_F(LocalStorageTest, MissingKeysGiveTheCallersDefaults) {
    EXPECT_EQ(LocalStorage::GetString("RemoteVersionLink", "0"), "0");
    EXPECT_EQ(LocalStorage::GetString("RemoteVersionLink", ""), "");
    EXPECT_EQ(LocalStorage::GetInt("missing", 42), 42);
    EXPECT_EQ(LocalStorage::GetFloat("missing", 2.5f), 2.5f);
    EXPECT_FALSE(LocalStorage::HasKey("missing"));
}

TEST_F(LocalStorageTest, RemoveDeletesOneKeyAndIgnoresAMissingOne) {
    LocalStorage::SetString("VersionFolder", "1.0.3");
    LocalStorage::SetInt("count", 3);
    LocalStorage::SetFloat("ratio", 0.75f);
    EXPECT_TRUE(LocalStorage::HasKey("count"));

    LocalStorage::Remove("count");
    LocalStorage::Remove("never written");
    EXPECT_FALSE(LocalStorage::HasKey("count"));
    // The default of -1 differs from the stored 3, so a leftover value would be noticed.
    EXPECT_EQ(LocalStorage::GetInt("count", -1), -1);
    EXPECT_EQ(LocalStorage::GetString("VersionFolder", ""), "1.0.3");
    // 0.75 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(LocalStorage::GetFloat("ratio", 0.0f), 0.75f);
}

TEST_F(LocalStorageTest, ClearWipesKeysWrittenOutsideTheFacadeToo) {
    PlayerPrefs::SetString("written by the engine", "x");
    // Saving first puts both entries in the persistent store, so their absence after the restart
    // shows that Clear reached it.
    PlayerPrefs::Save();
    LocalStorage::SetString("DlcCatalogNameList", "a,b");
    LocalStorage::Save();

    LocalStorage::Clear();
    // Clear is followed by Save before the restart, so that the removal itself is made persistent.
    LocalStorage::Save();
    Restart();
    EXPECT_FALSE(LocalStorage::HasKey("written by the engine"));
    EXPECT_FALSE(LocalStorage::HasKey("DlcCatalogNameList"));
}

TEST_F(LocalStorageTest, SavedValuesSurviveARestartAndUnsavedOnesDoNot) {
    LocalStorage::SetString("VersionFolder", "1.0.3");
    LocalStorage::SetInt("MainCatalogState", 2);
    LocalStorage::SetFloat("volume", 0.5f);
    LocalStorage::Save();
    // Overwrites a value that is already saved. The restart must bring back 1.0.3, the value at
    // the last Save.
    LocalStorage::SetString("VersionFolder", "1.0.4");
    LocalStorage::SetString("unsaved", "x");

    Restart();
    EXPECT_EQ(LocalStorage::GetString("VersionFolder", ""), "1.0.3");
    EXPECT_EQ(LocalStorage::GetInt("MainCatalogState", 0), 2);
    EXPECT_EQ(LocalStorage::GetFloat("volume", 0.0f), 0.5f);
    EXPECT_FALSE(LocalStorage::HasKey("unsaved"));
}

}  // namespace
}  // namespace AOT::LocalSave
