#include "engine/WallClock.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <mutex>

namespace platform::engine {

namespace {

struct FixedTime {
    std::mutex mutex;
    std::optional<WallClock::TimePoint> time;
};

FixedTime& Fixed() {
    static FixedTime fixed;
    return fixed;
}

}  // namespace

WallClock::TimePoint WallClock::Now() {
    auto& fixed = Fixed();
    std::lock_guard lock(fixed.mutex);
    return fixed.time.value_or(std::chrono::system_clock::now());
}

std::string WallClock::LogTimeStamp() {
    return fmt::format("{:%Y%m%d_%H_%M_%S}", fmt::localtime(std::chrono::system_clock::to_time_t(Now())));
}

void WallClock::FixForTests(std::optional<TimePoint> time) {
    auto& fixed = Fixed();
    std::lock_guard lock(fixed.mutex);
    fixed.time = time;
}

}  // namespace platform::engine
