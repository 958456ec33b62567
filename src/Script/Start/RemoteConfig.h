#pragma once

#include <string>

namespace QelConfig {

// The remote content path (content base / version folder) for the hot-update code. Main thread.
class RemoteConfig {
public:
    RemoteConfig() = delete;

    // "xxx" until the boot's content setup sets it.
    static std::string Path;

    // Test-only: back to "xxx".
    static void ResetForTests();
};

}  // namespace QelConfig
