/*
 * Gives each result kind its printable name.
 */
#include "net/HttpResult.h"

namespace platform::net {

std::string ToString(HttpResult result) {
    switch (result) {
        case HttpResult::InProgress:
            return "InProgress";
        case HttpResult::Success:
            return "Success";
        case HttpResult::ConnectionError:
            return "ConnectionError";
        case HttpResult::ProtocolError:
            return "ProtocolError";
        case HttpResult::DataProcessingError:
            return "DataProcessingError";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; it reads
    // as still running.
    return "InProgress";
}

}  // namespace platform::net
