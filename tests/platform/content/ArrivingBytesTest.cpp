#include "content/ArrivingBytes.h"

#include <gtest/gtest.h>

#include <vector>

#include "content/ContentHash.h"
#include "engine/WorkerPool.h"

namespace platform::content {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 1000);
    return bytes;
}

// Pieces of odd sizes, so that hashing steps on the pool end inside pieces.
TEST(ArrivingBytesTest, HashesWhatArrivesInPiecesAsTheWhole) {
    const auto whole = Pattern(3 * ArrivingBytes::HashStep + 12345);
    auto arriving = ArrivingBytes::Create(whole.size());
    for (std::size_t at = 0; at < whole.size(); at += 100003)
        ASSERT_TRUE(
            arriving->Append(std::span(whole).subspan(at, std::min<std::size_t>(100003, whole.size() - at))));
    EXPECT_EQ(arriving->FinishHash(), ContentHash(whole));
    engine::WorkerPool::WaitUntilIdle();
    EXPECT_EQ(arriving->Take(), whole);
}

// Room for more than arrives, over several steps of pages brought in ahead while the bytes arrive: the
// bytes are kept as they came and nothing past them is taken.
TEST(ArrivingBytesTest, KeepsWhatArrivedInRoomBroughtInAhead) {
    const auto whole = Pattern(2 * ArrivingBytes::PageInStep + 4321);
    auto arriving = ArrivingBytes::Create(4 * ArrivingBytes::PageInStep);
    for (std::size_t at = 0; at < whole.size(); at += 16384)
        ASSERT_TRUE(
            arriving->Append(std::span(whole).subspan(at, std::min<std::size_t>(16384, whole.size() - at))));
    EXPECT_EQ(arriving->FinishHash(), ContentHash(whole));
    engine::WorkerPool::WaitUntilIdle();
    EXPECT_EQ(arriving->Take(), whole);
}

TEST(ArrivingBytesTest, RefusesBytesPastItsRoom) {
    const auto whole = Pattern(10);
    auto arriving = ArrivingBytes::Create(8);
    EXPECT_TRUE(arriving->Append(std::span(whole).first(8)));
    EXPECT_FALSE(arriving->Append(std::span(whole).subspan(8)));
    EXPECT_EQ(arriving->Size(), 8u);
    EXPECT_EQ(arriving->FinishHash(), ContentHash(std::span(whole).first(8)));
}

}  // namespace
}  // namespace platform::content
