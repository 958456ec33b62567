#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"

namespace platform::engine {

struct LogLine {
    LogLevel level;
    std::string text;

    bool operator==(const LogLine&) const = default;
};

// Records every log line written while it is alive, with its level and exact
// text, in writing order. For tests; thread-safe.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts() const;
    // Texts of the lines of one level only.
    std::vector<std::string> Texts(LogLevel level) const;
    bool Contains(std::string_view text) const;
    // True when some line's text starts with the prefix.
    bool ContainsPrefix(std::string_view prefix) const;
    void Clear();

    class Sink;

private:
    std::shared_ptr<Sink> _sink;
};

}  // namespace platform::engine
