/*
 * Limits body intake per round by the clock.
 */
#include "net/ReceiveBudget.h"

#include <algorithm>

namespace platform::net {

void ReceiveBudget::Begin(Clock::time_point deadline) {
    _until = std::max(deadline, Clock::now() + MinimumSlice);
    ++_round;
}

bool ReceiveBudget::Allows(std::uint64_t& transferRound) {
    if (transferRound != _round) {
        // Recorded so that this transfer's next piece in the round depends on the time left.
        transferRound = _round;
        return true;
    }
    return Clock::now() < _until;
}

}  // namespace platform::net
