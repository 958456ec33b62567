#include "content/ContentBundle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

namespace platform::content {
namespace {

using ::testing::HasSubstr;

// A zip archive in memory with the given entries.
std::vector<std::uint8_t> Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    for (const auto& [name, text] : entries) {
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        zip_file_add(archive, name.c_str(), source, 0);
    }
    zip_close(archive);
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    const auto size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

TEST(ContentBundleTest, ReadsEntriesByExactName) {
    auto opened = ContentBundle::Open(Zip({{"a.txt", "alpha"}, {"dir/b.bin", std::string("\0\1\2", 3)}}));
    ASSERT_TRUE(opened.bundle) << opened.error;
    const auto a = opened.bundle->Read("a.txt");
    ASSERT_TRUE(a.bytes) << a.error;
    EXPECT_EQ(std::string(a.bytes->begin(), a.bytes->end()), "alpha");
    const auto b = opened.bundle->Read("dir/b.bin");
    ASSERT_TRUE(b.bytes);
    EXPECT_EQ(b.bytes->size(), 3u);
    const auto missing = opened.bundle->Read("A.TXT");
    EXPECT_FALSE(missing.bytes);
    EXPECT_EQ(missing.error, "the bundle has no entry \"A.TXT\"");
    EXPECT_FALSE(opened.bundle->Read(std::string_view("a.txt\0x", 7)).bytes);
}

TEST(ContentBundleTest, BytesThatAreNotAWholeZipArchiveDoNotOpen) {
    const auto whole = Zip({{"a.txt", std::string(1000, 'x')}});
    for (const auto& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'P', 'K', 3, 4, 0},
                              std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2),
                              std::vector<std::uint8_t>(whole.begin(), whole.end() - 5)}) {
        const auto opened = ContentBundle::Open(bytes);
        EXPECT_FALSE(opened.bundle) << bytes.size();
        EXPECT_THAT(opened.error, HasSubstr("not a zip archive")) << bytes.size();
    }
}

TEST(ContentBundleTest, ADamagedEntryFailsToRead) {
    auto bytes = Zip({{"a.txt", std::string(1000, 'x')}});
    // The stored data follows the 30-byte local header and the name; flip a byte of it.
    bytes[30 + 5 + 2] ^= 0xff;
    const auto opened = ContentBundle::Open(bytes);
    ASSERT_TRUE(opened.bundle) << opened.error;
    const auto read = opened.bundle->Read("a.txt");
    EXPECT_FALSE(read.bytes);
    EXPECT_THAT(read.error, HasSubstr("cannot read entry \"a.txt\""));
}

}  // namespace
}  // namespace platform::content
