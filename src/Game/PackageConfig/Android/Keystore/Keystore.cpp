#include "Game/PackageConfig/Android/Keystore/Keystore.h"

#include <cstdlib>

namespace {

std::optional<std::string> Setting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return value;
}

}  // namespace

Keystore::Keystore() : keystorePass(Setting("KEYSTORE_PASS")), keyaliasPass(Setting("KEYALIAS_PASS")) {}
