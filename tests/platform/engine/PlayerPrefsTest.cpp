/*
 * Checks how the static preference functions open, save and reopen their store in the folder named
 * by the engine settings. The store opens on first use or through PlayerPrefs::OpenAhead, so a
 * test sets the folder first; PlayerPrefs::ResetForTests then plays a restart, after which the
 * next call reads from disk. Each test has a temporary folder of its own.
 */
#include "engine/PlayerPrefs.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/EngineSettings.h"
#include "engine/WorkerPool.h"
#include "support/LogCapture.h"

namespace platform::engine {
namespace {

namespace fs = std::filesystem;

class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX inside the string itself, so it needs a writable
        // copy.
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
    // A mere HasKey is enough to open the store and create its file.
    EXPECT_TRUE(fs::exists(_folder / "second" / "prefs.sqlite"));
}

TEST_F(PlayerPrefsTest, AnEarlyOpenHandsItsStoreAndItsErrorLinesToTheFirstUse) {
    EngineSettings::Current().persistentDataFolder = _folder;
    PlayerPrefs::SetString("k", "saved");
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::ResetForTests();
    std::ofstream(_folder / "prefs.sqlite", std::ios::binary | std::ios::trunc) << "not a store";

    LogCapture capture;
    PlayerPrefs::OpenAhead();
    // The open runs on the pool; without the wait, the check below could pass just because it had
    // not happened yet.
    WorkerPool::WaitUntilIdle();
    // Opened (the broken file moved aside) but not yet reported.
    EXPECT_TRUE(capture.Texts().empty());
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    auto errors = capture.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].ends_with("and started an empty store")) << errors[0];

    PlayerPrefs::SetString("k", "fresh");
    EXPECT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::ResetForTests();
    EXPECT_EQ(PlayerPrefs::GetString("k"), "fresh");
    // Still the one line from the broken file: the fresh store reopens without a complaint.
    EXPECT_EQ(capture.Texts().size(), 1u);
}

TEST_F(PlayerPrefsTest, AFirstUseUnderAnotherFolderOpensItsOwnStore) {
    EngineSettings::Current().persistentDataFolder = _folder / "first";
    PlayerPrefs::SetString("k", "first");
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::ResetForTests();

    PlayerPrefs::OpenAhead();
    // The folder changes between the early open and the first use. Had the early store been handed
    // over, "k" would be found with the value "first".
    EngineSettings::Current().persistentDataFolder = _folder / "second";
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    PlayerPrefs::SetString("k", "second");
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(fs::exists(_folder / "second" / "prefs.sqlite"));

    EngineSettings::Current().persistentDataFolder = _folder / "first";
    PlayerPrefs::ResetForTests();
    // Finding "first" shows that the write of "second" did not reach the store opened ahead.
    EXPECT_EQ(PlayerPrefs::GetString("k"), "first");
}

}  // namespace
}  // namespace platform::engine
