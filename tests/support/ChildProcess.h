#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/RunningProcess.h"

namespace test_support {

// A child process for the tests: standard input from `input` when one is given (else /dev/null), standard
// error read line by line, standard output discarded or read line by line too (a child that writes much to
// an output nobody reads blocks). Killed when it is still running at destruction. One thread at a time.
// Raises std::runtime_error when it cannot start the program.
class ChildProcess {
public:
    enum class Output { Discarded, Read };

    explicit ChildProcess(std::vector<std::string> arguments, Output output = Output::Discarded,
                          int input = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard error, without its line break; none at its end or after `timeout`. Blocks.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // The same for standard output, when it is read.
    std::optional<std::string> ReadOutputLine(std::chrono::milliseconds timeout);
    // Lines of standard error until one contains `text` (included); none when it never came.
    std::optional<std::vector<std::string>> ReadUntil(const std::string& text,
                                                      std::chrono::milliseconds timeout);

    void Signal(int signal) const { _process->Signal(signal); }
    // The wait status once the process has ended; none when it still runs after `timeout`.
    std::optional<int> Wait(std::chrono::milliseconds timeout) { return _process->Wait(timeout); }

private:
    struct Stream {
        int fd = -1;
        std::string buffer;
    };
    static std::optional<std::string> ReadLine(Stream& stream, std::chrono::milliseconds timeout);

    Stream _errors;
    Stream _output;
    std::optional<RunningProcess> _process;
};

}  // namespace test_support
