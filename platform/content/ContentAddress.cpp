#include "content/ContentAddress.h"

#include <algorithm>
#include <cctype>

#include "content/ContentSystem.h"
#include "net/NetworkTimeout.h"

namespace platform::content {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::string LocalPath(std::string_view address) {
    if (StartsWithNoCase(address, "file://"))
        address.remove_prefix(7);
    return std::string(address);
}

double RequestTimeoutSeconds() {
    return net::NetworkTimeout(ContentSystem::RequestTimeoutSeconds);
}

}  // namespace platform::content
