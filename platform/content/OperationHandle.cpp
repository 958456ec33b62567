/*
 * Gives the fixed text for an operation status.
 */
#include "content/OperationHandle.h"

namespace platform::content {

std::string ToString(OperationStatus status) {
    switch (status) {
        case OperationStatus::None:
            return "None";
        case OperationStatus::Succeeded:
            return "Succeeded";
        case OperationStatus::Failed:
            return "Failed";
    }
    // Reached only by a value outside the three enumerators.
    return "None";
}

}  // namespace platform::content
