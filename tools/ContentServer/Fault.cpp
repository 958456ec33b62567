/*
 * Turns the text form of a fault into a Fault value, and builds such values in code. Fault::Parse
 * takes off an optional "fail-next:N:" and hands the rest to ParseSingle, which picks a parser by
 * the name before the first colon. Parsing ends in the same static factories that code calls
 * directly, so a parsed fault equals one built by hand with the same values. A refused part comes
 * back as an empty optional and makes the whole text invalid.
 */
#include "ContentServer/Fault.h"

#include <charconv>
#include <limits>

namespace tools {

namespace {

// The whole text as a number in [min, max], or none.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, Number min,
                                  Number max = std::numeric_limits<Number>::max()) {
    Number value{};
    // Stops at the first character that cannot belong to the number, so the end check refuses
    // "50x"; empty text and overflow come back as errors.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<Fault> ParseStatus(std::string_view code) {
    auto value = ParseNumber(code, 100, 999);
    if (!value)
        return std::nullopt;
    return Fault::Status(*value);
}

std::optional<Fault> ParseSlow(std::string_view arguments) {
    std::string_view delay = arguments.substr(0, arguments.find(':'));
    // Only a missing CHUNK gets the default: "50ms:" passes an empty text to ParseNumber and is
    // refused, as is a chunk size of 0.
    std::optional<std::size_t> chunk = 1024;
    if (delay.size() < arguments.size())
        chunk = ParseNumber<std::size_t>(arguments.substr(delay.size() + 1), 1);
    // Taken off after the split, so "50ms:512" gives a delay of 50 and chunks of 512.
    if (delay.ends_with("ms"))
        delay.remove_suffix(2);
    auto milliseconds = ParseNumber<long>(delay, 0);
    if (!milliseconds || !chunk)
        return std::nullopt;
    return Fault::Slow(std::chrono::milliseconds(*milliseconds), *chunk);
}

std::optional<Fault> ParseRedirect(std::string_view arguments) {
    const auto colon = arguments.find(':');
    auto code = ParseNumber(arguments.substr(0, colon), 300, 399);
    if (!code)
        return std::nullopt;
    if (colon == std::string_view::npos)
        return Fault::Redirect(std::nullopt, *code);
    // Only the first colon splits, so LOCATION may hold more of them: "302:/a:b" redirects to
    // "/a:b".
    const auto location = arguments.substr(colon + 1);
    if (location.empty())
        return std::nullopt;
    return Fault::Redirect(std::string(location), *code);
}

// A fault other than "fail-next".
std::optional<Fault> ParseSingle(std::string_view faultText) {
    auto colon = faultText.find(':');
    std::string_view name = faultText.substr(0, colon);
    std::string_view arguments =
        colon == std::string_view::npos ? std::string_view() : faultText.substr(colon + 1);
    // Tells "cut" from "cut:", whose arguments are both empty: the first is the default cut, the
    // second is refused for want of a number.
    bool hasArguments = colon != std::string_view::npos;

    if (name == "status" && hasArguments)
        return ParseStatus(arguments);
    if (name == "stall" && !hasArguments)
        return Fault::Stall();
    if (name == "cut") {
        if (!hasArguments)
            return Fault::Cut();
        auto bytes = ParseNumber<std::size_t>(arguments, 0);
        if (!bytes)
            return std::nullopt;
        return Fault::Cut(*bytes);
    }
    if (name == "slow" && hasArguments)
        return ParseSlow(arguments);
    if (name == "redirect" && hasArguments)
        return ParseRedirect(arguments);
    return std::nullopt;
}

}  // namespace

Fault Fault::Status(int code) {
    Fault fault;
    fault.kind = Kind::Status;
    fault.status = code;
    return fault;
}

Fault Fault::Stall() {
    Fault fault;
    fault.kind = Kind::Stall;
    return fault;
}

Fault Fault::Cut(std::optional<std::size_t> afterBytes) {
    Fault fault;
    fault.kind = Kind::Cut;
    fault.cutAfter = afterBytes;
    return fault;
}

Fault Fault::Slow(std::chrono::milliseconds delay, std::size_t chunkSize) {
    Fault fault;
    fault.kind = Kind::Slow;
    fault.chunkDelay = delay;
    fault.chunkSize = chunkSize;
    return fault;
}

Fault Fault::Redirect(std::optional<std::string> location, int code) {
    Fault fault;
    fault.kind = Kind::Redirect;
    fault.status = code;
    fault.location = std::move(location);
    return fault;
}

// Changes a copy, so one fault can be the base for several counts.
Fault Fault::Times(int count) const {
    Fault fault = *this;
    fault.times = count;
    return fault;
}

std::optional<Fault> Fault::Parse(std::string_view faultText) {
    constexpr std::string_view FailNext = "fail-next:";
    if (!faultText.starts_with(FailNext))
        return ParseSingle(faultText);

    faultText.remove_prefix(FailNext.size());
    auto colon = faultText.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto count = ParseNumber(faultText.substr(0, colon), 1);
    std::string_view failure = faultText.substr(colon + 1);
    // A bare number goes to ParseStatus, which applies the range: "3:500" becomes
    // Status(500).Times(3), while "3:99" is refused. ParseSingle does not know "fail-next", so one
    // cannot nest in another.
    auto fault = ParseNumber(failure, 0) ? ParseStatus(failure) : ParseSingle(failure);
    if (!count || !fault)
        return std::nullopt;
    return fault->Times(*count);
}

}  // namespace tools
