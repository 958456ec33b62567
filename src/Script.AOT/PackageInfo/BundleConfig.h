#pragma once

#include <string_view>

namespace Qel {

// File name of the startup record (StartupBundleData), for the hot-update code.
class BundleConfig {
public:
    BundleConfig() = delete;

    static constexpr std::string_view StartupBundleFileName = "startup.json";
};

}  // namespace Qel
