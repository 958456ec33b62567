#pragma once

#include <string>

namespace platform::net {

// How a request ended. The names are the ones log lines print.
enum class HttpResult {
    // Still running (or disposed before it finished).
    InProgress,
    // The whole body of the final answer (redirects followed) arrived with a
    // status below 300 (file:// reads have no status).
    Success,
    // No usable answer: refused, unreachable, name not resolved, TLS or
    // certificate failure, timeout, missing or unreadable file, unsupported
    // address or one holding a control character, a redirect that cannot be
    // followed (no Location, a loop, more than 5 hops, a target other than
    // http or https).
    ConnectionError,
    // The server answered with a status of 400 or more.
    ProtocolError,
    // An answer arrived but its body is unusable: cut short, badly encoded,
    // larger than the request's byte limit, or it could not be stored.
    DataProcessingError,
};

// "InProgress", "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
std::string ToString(HttpResult result);

}  // namespace platform::net
