/*
 * Starts a program on a pseudo-terminal and gathers its output in _screen. ReadUntil and Drain
 * both append to that text, and Wait drains between its polls, so nothing read on the way is lost
 * to a later search.
 */
#include "support/TerminalProcess.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace test_support {

TerminalProcess::TerminalProcess(std::vector<std::string> arguments) {
    const pid_t pid = forkpty(&_terminal, nullptr, nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    // From here to _exit the code runs in the child, whose standard streams are the terminal.
    if (pid == 0) {
        unsetenv("CI");
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    _process.emplace(pid);
}

TerminalProcess::~TerminalProcess() {
    // Kills and reaps a child that still runs before its terminal is closed.
    _process.reset();
    close(_terminal);
}

bool TerminalProcess::ReadUntil(const std::string& text, int count, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int seen = 0;
        // Searches the whole screen since the start, so `count` includes earlier appearances.
        for (auto at = _screen.find(text); at != std::string::npos; at = _screen.find(text, at + 1))
            ++seen;
        if (seen >= count)
            return true;
        pollfd readable{_terminal, POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char chunk[4096];
        const ssize_t read = ::read(_terminal, chunk, sizeof chunk);
        if (read <= 0)
            return false;
        _screen.append(chunk, static_cast<std::size_t>(read));
    }
    return false;
}

void TerminalProcess::Drain() {
    pollfd readable{_terminal, POLLIN, 0};
    char chunk[4096];
    while (poll(&readable, 1, 0) > 0) {
        const ssize_t read = ::read(_terminal, chunk, sizeof chunk);
        // Once the child's side is closed, poll keeps reporting the terminal; without this return
        // the loop would not end.
        if (read <= 0)
            return;
        _screen.append(chunk, static_cast<std::size_t>(read));
    }
}

void TerminalProcess::Type(std::string_view text) const {
    if (::write(_terminal, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot type on the terminal");
}

std::optional<int> TerminalProcess::Wait(std::chrono::milliseconds timeout) {
    return _process->Wait(timeout, [this] { Drain(); });
}

}  // namespace test_support
