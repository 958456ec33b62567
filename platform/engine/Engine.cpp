#include "engine/Engine.h"

#include "engine/EngineCore.h"

namespace platform::engine {

namespace {

constexpr double Tolerance = 1e-9;

}  // namespace

void Engine::SetIoDriver(IoDriver* driver) {
    EngineCore::Get().SetIoDriver(driver);
}
IoDriver* Engine::GetIoDriver() {
    return EngineCore::Get().GetIoDriver();
}

void Engine::RunFrame() {
    EngineCore::Get().RunFrame();
}

void Engine::Run() {
    auto& core = EngineCore::Get();
    while (!core.IsQuitRequested()) {
        core.RunFrame();
        if (core.IsQuitRequested())
            break;
        core.WaitForNextFrame();
    }
}

void Engine::SetVirtualClock(bool enabled) {
    EngineCore::Get().SetVirtualClock(enabled);
}
bool Engine::IsVirtualClock() {
    return EngineCore::Get().IsVirtualClock();
}

void Engine::AdvanceSeconds(double seconds) {
    auto& core = EngineCore::Get();
    double until = core.Time().unscaledTime + seconds;
    while (core.Time().unscaledTime + Tolerance < until) {
        core.RunFrame();
        core.WaitForNextFrame();
    }
}

bool Engine::RunUntil(const std::function<bool()>& done, double maxSeconds,
                      std::chrono::milliseconds wallTimeout) {
    auto& core = EngineCore::Get();
    double until = core.Time().unscaledTime + maxSeconds;
    auto wallEnd = EngineCore::Clock::now() + wallTimeout;
    while (!done()) {
        if (core.Time().unscaledTime + Tolerance >= until || EngineCore::Clock::now() >= wallEnd)
            return false;
        core.RunFrame();
        core.WaitForNextFrame();
    }
    return true;
}

void Engine::ResetForTests() {
    EngineCore::Get().Reset();
}

}  // namespace platform::engine
