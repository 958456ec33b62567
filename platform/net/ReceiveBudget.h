#pragma once

#include <chrono>
#include <cstdint>

namespace platform::net {

// How long one HttpClient::Poll may spend taking in answer bodies. On a fast
// link curl reads what the socket holds (up to about 1.6 MB) in one perform,
// and every byte goes through the main thread, so a large download would run
// past the end of the frame. A transfer that finds the budget spent pauses
// until the next Poll. Each transfer may take its first piece of every Poll
// whatever the budget, so every transfer advances in every Poll and a small
// answer never waits for a large one. Main thread only.
class ReceiveBudget {
public:
    using Clock = std::chrono::steady_clock;

    // The least a Poll may spend, so that a frame loop with no time to wait
    // still moves a large download along.
    static constexpr std::chrono::microseconds MinimumSlice{500};

    // Starts the round of one Poll that should end at `deadline`: pieces may
    // be taken until then, and for at least MinimumSlice from now.
    void Begin(Clock::time_point deadline);

    // Whether a transfer may take one more piece now. `transferRound` is the
    // transfer's own record of the last round it took a piece in.
    bool Allows(std::uint64_t& transferRound);

private:
    Clock::time_point _until{};
    // 0 is no round, so that a new transfer's first piece is always taken.
    std::uint64_t _round = 0;
};

}  // namespace platform::net
