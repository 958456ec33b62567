#pragma once

namespace test_support {

// Puts back every process-wide concern that a boot of the start-up layer touches, besides the engine and
// the type registry: the one list of their test-only resets (HTTP client, crash-report client,
// preferences, build configuration, message panel, remote configuration, content system, bundle router,
// hot-update runtime and verifier, event centre, version address, launch background, input-field
// adapter). Reset the engine first (EngineTestScope does; ending its tasks disposes what they hold) and
// the registry before registering a fixture's types. Main thread.
void ResetProcessState();

}  // namespace test_support
