/*
 * Builds zip archives in memory with libzip and checks how ContentBundle answers for intact, cut,
 * damaged and mis-sized ones. The tests share one path: Zip makes the bytes, a test may alter
 * them, Open takes them, and Read asks for an entry by name. Damage to the archive's structure
 * must be refused by Open, while a bad entry inside a well-formed archive must open and fail only
 * in Read.
 */
#include "content/ContentBundle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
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
    // An extra reference: zip_close gives up the archive's own, and without this one the buffer
    // would be freed before it is read back below.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    for (const auto& [name, text] : entries) {
        // The final 0 leaves the text owned by `entries`. libzip reads it only during zip_close,
        // so the entries must stay alive until then.
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        zip_file_add(archive, name.c_str(), source, 0);
    }
    zip_close(archive);
    zip_source_open(target);
    // The size is found by seeking to the end, then the source is rewound for the read.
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
    // The explicit length 3 is needed because the data begins with a NUL, where a plain C string
    // would end.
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
    // The name is 7 bytes with a NUL after "a.txt". Cut at the NUL it would match the entry, so
    // the whole view must be compared.
    EXPECT_FALSE(opened.bundle->Read(std::string_view("a.txt\0x", 7)).bytes);
}

TEST(ContentBundleTest, BytesThatAreNotAWholeZipArchiveDoNotOpen) {
    const auto whole = Zip({{"a.txt", std::string(1000, 'x')}});
    // Nothing at all, a bare local-header signature, the first half, and all but the last 5 bytes,
    // which cuts into the end record.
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
    // Headers and directory are intact, so the damage shows only when the entry is read.
    const auto opened = ContentBundle::Open(bytes);
    ASSERT_TRUE(opened.bundle) << opened.error;
    const auto read = opened.bundle->Read("a.txt");
    EXPECT_FALSE(read.bytes);
    EXPECT_THAT(read.error, HasSubstr("cannot read entry \"a.txt\""));
}

// Lowest byte first, as zip stores numbers: 100 becomes 64 00 00 00 in hex. Four bytes must exist
// from `at` on.
void PutLittleEndian32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The archive of one entry "a.txt" with its uncompressed size in both headers
// set to `claimed`.
std::vector<std::uint8_t> ClaimingSize(std::vector<std::uint8_t> bytes, std::uint32_t claimed) {
    // The uncompressed size is at offset 22 of the local header, which starts the archive, and at
    // offset 24 of the central one, found by its signature.
    PutLittleEndian32(bytes, 22, claimed);
    const std::vector<std::uint8_t> central = {'P', 'K', 1, 2};
    const auto at = std::search(bytes.begin(), bytes.end(), central.begin(), central.end());
    PutLittleEndian32(bytes, static_cast<std::size_t>(at - bytes.begin()) + 24, claimed);
    return bytes;
}

struct HostileEntry {
    std::string name;
    std::vector<std::uint8_t> bundle;
    std::string error;
};

void PrintTo(const HostileEntry& entry, std::ostream* out) {
    *out << entry.name;
}

class ContentBundleHostileTest : public ::testing::TestWithParam<HostileEntry> {};

// Refused before anything is allocated for the entry, or while it inflates.
TEST_P(ContentBundleHostileTest, IsRefused) {
    const auto opened = ContentBundle::Open(GetParam().bundle);
    ASSERT_TRUE(opened.bundle) << opened.error;
    const auto read = opened.bundle->Read("a.txt");
    EXPECT_FALSE(read.bytes);
    EXPECT_THAT(read.error, HasSubstr("cannot read entry \"a.txt\": " + GetParam().error));
}

// The first claim, 3 << 30, is over the fixed limit. The second, 8 << 20, is under it and true,
// but far too large for its few compressed bytes. The third passes both checks, so it fails only
// when 1000 bytes come out where 100 were claimed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentBundleHostileTest,
    ::testing::Values(HostileEntry{"ClaimsThreeGigabytes",
                                   ClaimingSize(Zip({{"a.txt", std::string(1000, 'x')}}), 3u << 30),
                                   "it claims 3221225472 bytes, more than the limit of 67108864"},
                      HostileEntry{"InflatesTooFar", Zip({{"a.txt", std::string(8u << 20, '\0')}}),
                                   "it claims 8388608 bytes from "},
                      HostileEntry{"InflatesPastItsClaim",
                                   ClaimingSize(Zip({{"a.txt", std::string(1000, 'x')}}), 100),
                                   "damaged data"}),
    [](const auto& info) { return info.param.name; });

TEST(ContentBundleTest, TextThatCompressesAsTextDoesIsRead) {
    // Random-looking text barely compresses; its ratio is far below the bound.
    std::string text;
    // The unsigned product wraps modulo 2^32, which scatters the digits but gives the same text on
    // every run.
    for (std::uint32_t i = 0; text.size() < 100000; ++i)
        text += std::to_string(i * 2654435761u);
    auto opened = ContentBundle::Open(Zip({{"a.txt", text}}));
    ASSERT_TRUE(opened.bundle) << opened.error;
    const auto read = opened.bundle->Read("a.txt");
    ASSERT_TRUE(read.bytes) << read.error;
    EXPECT_EQ(read.bytes->size(), text.size());
}

}  // namespace
}  // namespace platform::content
