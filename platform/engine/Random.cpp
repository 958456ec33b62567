/*
 * Draws uniform floats from the one generator reached through EngineCore, so reseeding or drawing
 * here affects all later draws.
 */
#include "engine/Random.h"

#include <algorithm>
#include <cstdint>
#include <random>

#include "engine/EngineCore.h"

namespace platform::engine {

namespace {

// 2^24 + 1 evenly spaced values, each exact in a float, 0 and 1 included.
constexpr std::uint32_t Steps = 1u << 24;

}  // namespace

void Random::InitState(int state) {
    EngineCore::Get().RandomGenerator() = std::mt19937(static_cast<std::uint32_t>(state));
}

float Random::Value() {
    std::uniform_int_distribution<std::uint32_t> step(0, Steps);
    return static_cast<float>(step(EngineCore::Get().RandomGenerator())) / static_cast<float>(Steps);
}

float Random::Range(float min, float max) {
    float value = min + (max - min) * Value();
    // Rounding can push the sum just past a bound. std::clamp needs its low bound first, so
    // reversed arguments are ordered here: Range(5, 2) with a draw of 0.5 gives 3.5.
    return std::clamp(value, std::min(min, max), std::max(min, max));
}

}  // namespace platform::engine
