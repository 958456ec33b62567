/*
 * Sends each log line through one spdlog logger into a distributing sink, which hands it to the
 * console sink and to the sinks added later. The logger and its sinks are built on the first call
 * of LogSinks::Instance and shared by all threads.
 */
#include "engine/Log.h"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "engine/LogSinks.h"

namespace platform::engine {

namespace {

spdlog::level::level_enum ToSpdlog(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

LogSinks& LogSinks::Instance() {
    static LogSinks instance;
    return instance;
}

// The logger is built from _all, so _all must stay declared before _logger in the class.
LogSinks::LogSinks()
    : _console(std::make_shared<spdlog::sinks::stderr_sink_mt>()),
      _all(std::make_shared<spdlog::sinks::dist_sink_mt>()),
      _logger(std::make_shared<spdlog::logger>("engine", _all)) {
    _console->set_pattern("[%l] %v");
    _all->add_sink(_console);
    _logger->set_level(spdlog::level::info);
    // Info is the lowest level Log writes, so every line is flushed at once.
    _logger->flush_on(spdlog::level::info);
}

void LogSinks::Add(const spdlog::sink_ptr& sink) {
    _all->add_sink(sink);
}
void LogSinks::Remove(const spdlog::sink_ptr& sink) {
    _all->remove_sink(sink);
}

void LogSinks::SetConsoleEnabled(bool enabled) {
    // Changes the console sink's own level, not the logger's, so the other sinks go on receiving
    // lines.
    _console->set_level(enabled ? spdlog::level::trace : spdlog::level::off);
}

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    try {
        // The length is passed along, so text needs no terminating null; braces in it are not
        // treated as format fields.
        LogSinks::Instance().Logger().log(ToSpdlog(level), spdlog::string_view_t(text.data(), text.size()));
    } catch (...) {
        // A failing sink must never take the caller down.
    }
}

void Log::SetConsoleEnabled(bool enabled) {
    LogSinks::Instance().SetConsoleEnabled(enabled);
}

}  // namespace platform::engine
