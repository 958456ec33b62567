/*
 * Exercises the file operations behind the catalog cache on a real temporary folder that is made
 * anew for each test. The tests call the static CatalogFileSystem functions on paths below that
 * folder and check the effect by reading back through the same class or through std::filesystem.
 * The fault injector is static state too, so teardown clears it before the folder is deleted.
 */
#include "Script.AOT/Addressables/CatalogFileSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace AOT::Addressables {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class CatalogFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string; afterwards it holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "catalog-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
    }
    void TearDown() override {
        CatalogFileSystem::SetFaultInjectorForTests(nullptr);
        fs::remove_all(_folder);
    }
    std::string Path(const std::string& name) const { return (_folder / name).string(); }

    fs::path _folder;
};

TEST_F(CatalogFileSystemTest, WritesCreateTheFolderAndReplaceTheFile) {
    CatalogFileSystem::WriteText(Path("a/b/c.hash"), "first");
    CatalogFileSystem::WriteText(Path("a/b/c.hash"), "H");
    EXPECT_EQ(CatalogFileSystem::ReadText(Path("a/b/c.hash")), "H");
    const std::uint8_t bytes[] = {0, 1, 2};
    CatalogFileSystem::WriteBytes(Path("a/d.json"), bytes);
    // The length 3 is given because the expected text starts with a NUL, where the plain literal
    // constructor would stop and yield an empty string.
    EXPECT_EQ(CatalogFileSystem::ReadText(Path("a/d.json")), std::string("\0\1\2", 3));
    EXPECT_TRUE(CatalogFileSystem::FileExists(Path("a/d.json")));
    EXPECT_FALSE(CatalogFileSystem::FileExists(Path("a")));
    EXPECT_TRUE(CatalogFileSystem::DirectoryExists(Path("a")));
    // A file that does not exist is an ordinary answer (nullopt), while a path that exists but is
    // a folder throws.
    EXPECT_EQ(CatalogFileSystem::ReadText(Path("none")), std::nullopt);
    EXPECT_THROW(CatalogFileSystem::ReadText(Path("a")), std::runtime_error);
}

TEST_F(CatalogFileSystemTest, AMoveNeverReplacesItsTarget) {
    CatalogFileSystem::WriteText(Path("source"), "new");
    CatalogFileSystem::WriteText(Path("target"), "old");
    try {
        CatalogFileSystem::MoveFile(Path("source"), Path("target"));
        ADD_FAILURE() << "moved over an existing file";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("cannot move"));
    }
    EXPECT_EQ(CatalogFileSystem::ReadText(Path("target")), "old");
    CatalogFileSystem::DeleteFile(Path("target"));
    // The second delete finds no file and must return quietly.
    CatalogFileSystem::DeleteFile(Path("target"));
    CatalogFileSystem::MoveFile(Path("source"), Path("target"));
    EXPECT_EQ(CatalogFileSystem::ReadText(Path("target")), "new");
    EXPECT_FALSE(CatalogFileSystem::FileExists(Path("source")));
    EXPECT_THROW(CatalogFileSystem::MoveFile(Path("source"), Path("other")), std::runtime_error);
}

TEST_F(CatalogFileSystemTest, DirectoriesAreCreatedAndDeletedOnlyWhenNeeded) {
    CatalogFileSystem::CreateDirectory(Path("x/y"));
    CatalogFileSystem::CreateDirectory(Path("x/y"));
    CatalogFileSystem::WriteText(Path("x/y/f"), "f");
    // The folder holds y/f, so a non-recursive delete has to throw and leave it for the recursive
    // one.
    EXPECT_THROW(CatalogFileSystem::DeleteDirectory(Path("x"), false), std::runtime_error);
    CatalogFileSystem::DeleteDirectory(Path("x"), true);
    EXPECT_FALSE(fs::exists(Path("x")));
    CatalogFileSystem::DeleteDirectory(Path("x"), true);
    CatalogFileSystem::SyncDirectory(_folder.string());
    EXPECT_THROW(CatalogFileSystem::SyncDirectory(Path("none")), std::runtime_error);
}

TEST_F(CatalogFileSystemTest, AnInjectedFaultFailsTheOperationBeforeItActs) {
    CatalogFileSystem::WriteText(Path("keep"), "kept");
    CatalogFileSystem::SetFaultInjectorForTests(
        [](CatalogFileSystem::Operation operation, const std::string& path) {
            if (operation == CatalogFileSystem::Operation::DeleteFile)
                throw std::runtime_error("injected " + path);
        });
    try {
        CatalogFileSystem::DeleteFile(Path("keep"));
        ADD_FAILURE() << "no fault";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), "injected " + Path("keep"));
    }
    // The injector throws for DeleteFile alone, so this read passes, and the kept text proves that
    // the fault came before the deletion.
    EXPECT_EQ(CatalogFileSystem::ReadText(Path("keep")), "kept");
}

}  // namespace
}  // namespace AOT::Addressables
