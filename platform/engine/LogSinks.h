#pragma once

#include <memory>

#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>

namespace platform::engine {

// The one process-wide logger and its sinks (internal to the log).
class LogSinks {
public:
    static LogSinks& Instance();

    spdlog::logger& Logger() { return *_logger; }
    void Add(const spdlog::sink_ptr& sink);
    void Remove(const spdlog::sink_ptr& sink);
    void SetConsoleEnabled(bool enabled);

private:
    LogSinks();

    spdlog::sink_ptr _console;
    std::shared_ptr<spdlog::sinks::dist_sink_mt> _all;
    std::shared_ptr<spdlog::logger> _logger;
};

}  // namespace platform::engine
