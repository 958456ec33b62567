#include "engine/Time.h"

#include <stdexcept>

#include "engine/EngineCore.h"

namespace platform::engine {

double Time::GetTime() {
    return EngineCore::Get().Time().time;
}
double Time::GetUnscaledTime() {
    return EngineCore::Get().Time().unscaledTime;
}
double Time::GetDeltaTime() {
    return EngineCore::Get().Time().deltaTime;
}
double Time::GetUnscaledDeltaTime() {
    return EngineCore::Get().Time().unscaledDeltaTime;
}
double Time::GetTimeScale() {
    return EngineCore::Get().Time().timeScale;
}
std::int64_t Time::GetFrameCount() {
    return EngineCore::Get().Time().frameCount;
}

void Time::SetTimeScale(double scale) {
    if (!(scale >= 0))
        throw std::invalid_argument("Time::SetTimeScale: the scale must be 0 or more");
    EngineCore::Get().SetTimeScale(scale);
}

}  // namespace platform::engine
