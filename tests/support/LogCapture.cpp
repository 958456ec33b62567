#include "support/LogCapture.h"

#include <spdlog/sinks/base_sink.h>

#include "engine/LogSinks.h"

namespace platform::engine {

class LogCapture::Sink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<LogLine> Lines() {
        std::lock_guard lock(mutex_);
        return _lines;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        _lines.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        LogLevel level = msg.level >= spdlog::level::err    ? LogLevel::Error
                         : msg.level == spdlog::level::warn ? LogLevel::Warning
                                                            : LogLevel::Info;
        _lines.push_back({level, std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

private:
    std::vector<LogLine> _lines;
};

LogCapture::LogCapture() : _sink(std::make_shared<Sink>()) {
    LogSinks::Instance().Add(_sink);
}

LogCapture::~LogCapture() {
    LogSinks::Instance().Remove(_sink);
}

std::vector<LogLine> LogCapture::Lines() const {
    return _sink->Lines();
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> texts;
    for (auto& line : _sink->Lines())
        texts.push_back(line.text);
    return texts;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::vector<std::string> texts;
    for (auto& line : _sink->Lines())
        if (line.level == level)
            texts.push_back(line.text);
    return texts;
}

bool LogCapture::Contains(std::string_view text) const {
    for (auto& line : _sink->Lines())
        if (line.text == text)
            return true;
    return false;
}

bool LogCapture::ContainsPrefix(std::string_view prefix) const {
    for (auto& line : _sink->Lines())
        if (std::string_view(line.text).starts_with(prefix))
            return true;
    return false;
}

void LogCapture::Clear() {
    _sink->Clear();
}

}  // namespace platform::engine
