#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace test_support {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe OpenPipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    return {ends[0], ends[1]};
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> arguments, Output output, int input) {
    const Pipe errors = OpenPipe();
    const Pipe out = output == Output::Read ? OpenPipe() : Pipe{};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output == Output::Read)
        posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors.write, STDERR_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(errors.write);
    if (out.write >= 0)
        close(out.write);
    _errors.fd = errors.read;
    _output.fd = out.read;
    if (failed != 0) {
        close(_errors.fd);
        if (_output.fd >= 0)
            close(_output.fd);
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    _process.emplace(pid);
}

ChildProcess::~ChildProcess() {
    _process.reset();
    close(_errors.fd);
    if (_output.fd >= 0)
        close(_output.fd);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    return ReadLine(_errors, timeout);
}

std::optional<std::string> ChildProcess::ReadOutputLine(std::chrono::milliseconds timeout) {
    if (_output.fd < 0)
        throw std::logic_error("the child's standard output is not read");
    return ReadLine(_output, timeout);
}

std::optional<std::vector<std::string>> ChildProcess::ReadUntil(const std::string& text,
                                                                std::chrono::milliseconds timeout) {
    std::vector<std::string> lines;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (auto line = ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
               end - std::chrono::steady_clock::now()))) {
        lines.push_back(*line);
        if (line->find(text) != std::string::npos)
            return lines;
    }
    return std::nullopt;
}

std::optional<std::string> ChildProcess::ReadLine(Stream& stream, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (auto newline = stream.buffer.find('\n'); newline != std::string::npos) {
            std::string line = stream.buffer.substr(0, newline);
            stream.buffer.erase(0, newline + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd readable{stream.fd, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[4096];
        const ssize_t count = read(stream.fd, chunk, sizeof chunk);
        if (count <= 0)
            return std::nullopt;
        stream.buffer.append(chunk, static_cast<std::size_t>(count));
    }
}

}  // namespace test_support
