#pragma once

namespace platform::net {

// The timeout to give a request whose own limit is `limitSeconds` (0 or less:
// none): the smaller of that limit and the test-only shortened network timeout
// (EngineSettings::testNetworkTimeoutSeconds) when one is set, else the limit
// itself. A test setting never lengthens a limit. Main thread (reads the
// engine's settings).
double NetworkTimeout(double limitSeconds);

}  // namespace platform::net
