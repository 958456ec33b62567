#include "engine/WallClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "engine/Engine.h"

namespace platform::engine {
namespace {

using namespace std::chrono_literals;

// Local time is UTC while it lives.
class UtcZone {
public:
    UtcZone() {
        if (const char* zone = std::getenv("TZ"))
            _previous = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (_previous)
            setenv("TZ", _previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> _previous;
};

TEST(WallClockTest, AFixedTimeGivesItsLocalStampUntilTheEngineIsReset) {
    UtcZone utc;
    // 2025-01-02 03:04:05 UTC.
    const WallClock::TimePoint fixed{std::chrono::seconds(1735787045)};
    WallClock::FixForTests(fixed);

    EXPECT_EQ(WallClock::Now(), fixed);
    EXPECT_EQ(WallClock::LogTimeStamp(), "20250102_03_04_05");

    Engine::ResetForTests();
    const auto now = std::chrono::system_clock::now();
    EXPECT_LT(WallClock::Now() - now, 1min);
    EXPECT_LT(now - WallClock::Now(), 1min);
}

}  // namespace
}  // namespace platform::engine
