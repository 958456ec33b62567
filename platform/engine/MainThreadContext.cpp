/*
 * Hands posted work on to the engine core, giving up its ownership.
 */
#include "engine/MainThreadContext.h"

#include "engine/EngineCore.h"

namespace platform::engine {

void MainThreadContext::Post(std::function<void()> work) {
    EngineCore::Get().Post(std::move(work));
}

}  // namespace platform::engine
