#include "engine/PlayerPrefs.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/EngineSettings.h"

namespace platform::engine {
namespace {

namespace fs = std::filesystem;

class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "playerprefs-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
    }
    void TearDown() override {
        PlayerPrefs::ResetForTests();
        EngineSettings::ResetForTests();
        fs::remove_all(_folder);
    }

    fs::path _folder;
};

TEST_F(PlayerPrefsTest, OpensTheStoreOfTheCurrentSettingsOnFirstUse) {
    EngineSettings::Current().persistentDataFolder = _folder / "first";
    PlayerPrefs::SetString("k", "saved");
    PlayerPrefs::SetInt("n", 1);
    PlayerPrefs::SetFloat("f", 0.5f);
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(fs::exists(_folder / "first" / "prefs.sqlite"));

    // Reset drops what was not saved and reopens from disk.
    PlayerPrefs::SetString("k", "unsaved");
    PlayerPrefs::DeleteKey("n");
    PlayerPrefs::ResetForTests();
    EXPECT_EQ(PlayerPrefs::GetString("k"), "saved");
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 1);
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.5f);

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 0);

    // The folder is read when the store opens, not on every call.
    EngineSettings::Current().persistentDataFolder = _folder / "second";
    EXPECT_FALSE(fs::exists(_folder / "second"));
    PlayerPrefs::ResetForTests();
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    EXPECT_TRUE(fs::exists(_folder / "second" / "prefs.sqlite"));
}

}  // namespace
}  // namespace platform::engine
