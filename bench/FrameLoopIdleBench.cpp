// Idle cost of the real-clock frame loop: runs frames with nothing to do for a
// few seconds of wall time and prints the CPU time it took.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FrameWait.h"
#include "engine/Task.h"
#include "engine/Time.h"

using namespace platform::engine;

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Task<> QuitAfter(double seconds) {
    co_await WaitForSecondsRealtime(seconds);
    Application::Quit();
}

}  // namespace

int main() {
    constexpr double RunSeconds = 3;
    auto wallStart = std::chrono::steady_clock::now();
    double cpuStart = CpuSeconds();
    Engine::StartTask(QuitAfter(RunSeconds));
    Engine::Run();
    double cpu = CpuSeconds() - cpuStart;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf(
        "frame loop idle, own waiter: %lld frames in %.2f s wall (target %.0f/s), CPU %.1f ms = %.2f%% of "
        "one core\n",
        static_cast<long long>(Time::GetFrameCount()), wall, 1 / Engine::FrameSeconds, cpu * 1000,
        100 * cpu / wall);
    return 0;
}
