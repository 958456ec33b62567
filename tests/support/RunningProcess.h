#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>

namespace test_support {

// A started child process of a test, by its id: signals it, waits for its end, and kills and reaps it at
// destruction when it still runs. Any one thread.
class RunningProcess {
public:
    explicit RunningProcess(pid_t pid) : _pid(pid) {}
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    void Signal(int signal) const;
    // The wait status once the process has ended; none when it still runs after `timeout`. Blocks, polling
    // every 10 ms; `meanwhile` (when set) runs between the polls.
    std::optional<int> Wait(std::chrono::milliseconds timeout, const std::function<void()>& meanwhile = {});

private:
    pid_t _pid;
    std::optional<int> _status;
};

}  // namespace test_support
