#pragma once

#include <string_view>

namespace platform::engine {

enum class LogLevel { Info, Warning, Error };

// The engine's log: info, warning and error lines, each written whole.
// Callable from any thread; never throws. Lines go to standard error and to
// every live LogCapture.
class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Silences the console sink (captures still see every line); for benchmarks
    // and tests that produce many lines.
    static void SetConsoleEnabled(bool enabled);
};

}  // namespace platform::engine
