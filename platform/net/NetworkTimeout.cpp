/*
 * Caps a request's timeout by the test setting.
 */
#include "net/NetworkTimeout.h"

#include <algorithm>

#include "engine/EngineSettings.h"

namespace platform::net {

double NetworkTimeout(double limitSeconds) {
    const auto& shortened = engine::EngineSettings::Current().testNetworkTimeoutSeconds;
    if (!shortened)
        return limitSeconds;
    // With 2 set, a limit of 5 gives 2, 1 stays 1, and 0 (none) gives 2.
    return limitSeconds > 0 ? std::min(*shortened, limitSeconds) : *shortened;
}

}  // namespace platform::net
