/*
 * Starts a program and lets a test follow its error lines, signal it and collect its wait status.
 * Text from the pipe gathers in a buffer from which ReadLine cuts lines, and ReadUntil is built on
 * ReadLine. Wait stores the status once, and the destructor uses it to decide whether the child
 * must still be killed and collected.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

// A child process for the tests: standard input from /dev/null, standard error read line by line, standard
// output discarded. Killed when it is still running at destruction.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> arguments) {
        int errorPipe[2];
        // Close-on-exec keeps the pipe's own descriptors out of started programs. The copy made on
        // standard error does not carry the flag, so it stays open in the child.
        if (pipe2(errorPipe, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        // The list must end in a null pointer. The other entries point into `arguments`, which has
        // to stay unchanged until the spawn returns.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
        // The first argument must be a path, since this call does not search PATH. It returns an
        // error number, with 0 for success.
        int failed = posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // While the parent held this write end open, reading would never meet the end of the
        // stream after the child's exit.
        close(errorPipe[1]);
        _errors = errorPipe[0];
        if (failed != 0) {
            // The destructor does not run when the constructor throws, so the read end is closed
            // here.
            close(_errors);
            throw std::runtime_error("cannot start " + arguments[0]);
        }
    }
    ~ChildProcess() {
        // No status means the child was not collected yet. Waiting after the kill keeps it from
        // remaining as a zombie.
        if (!_status) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        close(_errors);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard error, without its line break; none at its end or after `timeout`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (true) {
            // Buffered text comes before the deadline check, so a complete line is returned even
            // with no time left. A chunk "a\nb\nc" gives "a", then "b", and keeps "c" until its
            // line break arrives.
            if (auto newline = _buffer.find('\n'); newline != std::string::npos) {
                std::string line = _buffer.substr(0, newline);
                _buffer.erase(0, newline + 1);
                return line;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd readable{_errors, POLLIN, 0};
            // A timeout or an interrupted poll returns to the top, where the deadline decides.
            if (poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[4096];
            ssize_t count = read(_errors, chunk, sizeof chunk);
            // At the end of the stream, or on a read error, an unfinished last line stays in the
            // buffer and is not returned.
            if (count <= 0)
                return std::nullopt;
            _buffer.append(chunk, static_cast<std::size_t>(count));
        }
    }
    // Lines until one contains `text` (included); none when it never came.
    std::optional<std::vector<std::string>> ReadUntil(const std::string& text,
                                                      std::chrono::milliseconds timeout) {
        std::vector<std::string> lines;
        auto end = std::chrono::steady_clock::now() + timeout;
        // Each call gets only the time still left, so `timeout` bounds the whole search and not
        // each line.
        while (auto line = ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
                   end - std::chrono::steady_clock::now()))) {
            lines.push_back(*line);
            if (line->find(text) != std::string::npos)
                return lines;
        }
        return std::nullopt;
    }

    void Signal(int signal) const { kill(_pid, signal); }
    // The wait status once the process has ended; none when it still runs after `timeout`.
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (!_status) {
            int status = 0;
            // WNOHANG makes the call return 0 at once while the child runs; the loop then asks
            // again every 10 milliseconds until the deadline.
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _status = status;
            } else {
                if (std::chrono::steady_clock::now() >= end)
                    return std::nullopt;
                usleep(10000);
            }
        }
        return _status;
    }

private:
    pid_t _pid = -1;
    int _errors = -1;
    std::string _buffer;
    std::optional<int> _status;
};
