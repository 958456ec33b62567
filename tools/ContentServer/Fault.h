#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// What the content server does for a request of a faulted path instead of
// serving it normally. Plain data; see ContentServer::SetFault.
struct Fault {
    enum class Kind {
        // Answers `status` with an empty body.
        Status,
        // Answers nothing and holds the connection open until the fault is
        // cleared or replaced (the request is then served normally) or the
        // server stops (the connection is then closed unanswered).
        Stall,
        // Sends the headers with the full Content-Length and the first
        // `cutAfter` bytes of the body (none: half of it; never the whole body
        // unless it is empty), then closes the connection.
        Cut,
        // Sends the whole body in chunks of `chunkSize` bytes, waiting
        // `chunkDelay` before each chunk.
        Slow,
        // Answers `status` (a 3xx) with the Location `location`, or with no
        // Location when none, and an empty body.
        Redirect,
    };

    Kind kind = Kind::Status;
    int status = 500;
    std::optional<std::size_t> cutAfter;
    std::chrono::milliseconds chunkDelay{0};
    std::size_t chunkSize = 1024;
    std::optional<std::string> location;
    // None: every request of the path gets the fault until it is cleared.
    // N: the next N requests get it; the path is served normally afterwards.
    std::optional<int> times;

    static Fault Status(int code);
    static Fault Stall();
    static Fault Cut(std::optional<std::size_t> afterBytes = std::nullopt);
    static Fault Slow(std::chrono::milliseconds delay, std::size_t chunkSize = 1024);
    static Fault Redirect(std::optional<std::string> location, int code = 302);
    // This fault for the next `count` requests only ("fail the next N, then
    // serve"); a count below 1 is no fault.
    Fault Times(int count) const;

    // Parses the command-line form of a fault:
    //   "status:CODE"           Status (CODE 100..999)
    //   "stall"                 Stall
    //   "cut" | "cut:BYTES"     Cut
    //   "slow:MS[ms]" | "slow:MS[ms]:CHUNK"   Slow
    //   "redirect:CODE" | "redirect:CODE:LOCATION"   Redirect (CODE 300..399;
    //                           without LOCATION: no Location header)
    //   "fail-next:N:FAILURE"   FAILURE (a bare CODE or any form above) for
    //                           the next N requests
    // None when the text is not one of these.
    static std::optional<Fault> Parse(std::string_view faultText);

    bool operator==(const Fault&) const = default;
};

}  // namespace tools
