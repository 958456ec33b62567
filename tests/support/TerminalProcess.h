#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/RunningProcess.h"

namespace test_support {

// A child process on a pseudo-terminal, where a person would answer its dialogs: what it writes (the
// screen), and what they type. The variable CI is removed from its environment. Killed when it is still
// running at destruction. One thread at a time. Raises std::runtime_error when it cannot start.
class TerminalProcess {
public:
    explicit TerminalProcess(std::vector<std::string> arguments);
    ~TerminalProcess();
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    // Reads the terminal until `text` has appeared `count` times in all; false after `timeout`. Blocks.
    bool ReadUntil(const std::string& text, int count,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Reads what the terminal holds now, without waiting.
    void Drain();
    // Raises std::runtime_error when the text cannot be written whole.
    void Type(std::string_view text) const;
    // The wait status once the process has ended; none when it still runs after `timeout`. Keeps the
    // terminal drained meanwhile, so the process never blocks writing to it.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    const std::string& Screen() const { return _screen; }

private:
    int _terminal = -1;
    std::string _screen;
    std::optional<RunningProcess> _process;
};

}  // namespace test_support
