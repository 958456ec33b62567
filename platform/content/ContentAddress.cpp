#include "content/ContentAddress.h"

#include "content/ContentSystem.h"
#include "net/HttpAddress.h"
#include "net/NetworkTimeout.h"

namespace platform::content {

std::string LocalPath(std::string_view address) {
    if (net::HasScheme(address, "file://"))
        address.remove_prefix(7);
    return std::string(address);
}

double RequestTimeoutSeconds() {
    return net::NetworkTimeout(ContentSystem::RequestTimeoutSeconds);
}

}  // namespace platform::content
