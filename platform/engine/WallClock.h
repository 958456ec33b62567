#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace platform::engine {

// Wall time, as the time stamps of log lines show it: the system clock, unless a test has fixed it (as the
// virtual clock does for frame time). Any thread; never blocks but on a short lock.
class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static TimePoint Now();
    // Now() in local time as "yyyyMMdd_HH_mm_ss" (four-digit year, then two digits each for month, day, hour
    // of the 24-hour clock, minute and second): the stamp at the end of the launcher's and the catalog
    // cache's log lines.
    static std::string LogTimeStamp();

    // Test-only: Now() gives `time` from here on; none: the system clock again, as after
    // Engine::ResetForTests.
    static void FixForTests(std::optional<TimePoint> time);
};

}  // namespace platform::engine
