/*
 * Draws floats from the engine's random source and checks that a seed fixes the sequence and that
 * values keep to their bounds. Each test opens an engine scope and seeds first, so its numbers do
 * not depend on what ran before.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/EngineTestScope.h"

namespace platform::engine {

namespace {

std::vector<float> Draw(int count) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(Random::Value());
    return values;
}

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
    EngineTestScope scope;
    Random::InitState(42);
    auto first = Draw(20);
    Random::InitState(42);
    EXPECT_EQ(Draw(20), first);
    Random::InitState(43);
    EXPECT_NE(Draw(20), first);
}

TEST(RandomTest, ValuesStayWithinTheirBounds) {
    EngineTestScope scope;
    Random::InitState(7);
    double sum = 0;
    for (float value : Draw(20000)) {
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        sum += value;
    }
    // For a uniform source the mean of 20000 draws strays by about 0.002, so a tolerance of 0.02
    // is wide.
    EXPECT_NEAR(sum / 20000, 0.5, 0.02);

    struct Bounds {
        float min, max;
    };
    // Range takes its bounds in either order: 3 and -2 must give a value from -2 to 3, and 2 and 2
    // must give exactly 2.
    for (auto [min, max] :
         {Bounds{0.5f, 1.5f}, Bounds{-0.1f, 0.3f}, Bounds{3.0f, -2.0f}, Bounds{2.0f, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << min << " " << max);
        for (int i = 0; i < 5000; ++i) {
            float value = Random::Range(min, max);
            ASSERT_GE(value, std::min(min, max));
            ASSERT_LE(value, std::max(min, max));
        }
    }
}

}  // namespace

}  // namespace platform::engine
