/*
 * Defines the shared content path and puts it back to its initial value.
 */
#include "Script/Start/RemoteConfig.h"

namespace QelConfig {

namespace {

constexpr const char* InitialPath = "xxx";

}  // namespace

std::string RemoteConfig::Path = InitialPath;

void RemoteConfig::ResetForTests() {
    Path = InitialPath;
}

}  // namespace QelConfig
