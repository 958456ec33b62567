/*
 * Follows one child process through waitpid. A set _status means the child has been reaped: Wait
 * then answers from it at once, and the destructor leaves the id alone, since the system may have
 * given it to another process.
 */
#include "support/RunningProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace test_support {

RunningProcess::~RunningProcess() {
    if (!_status) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

void RunningProcess::Signal(int signal) const {
    kill(_pid, signal);
}

std::optional<int> RunningProcess::Wait(std::chrono::milliseconds timeout,
                                        const std::function<void()>& meanwhile) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!_status) {
        int status = 0;
        // WNOHANG returns 0 while the child runs. The deadline is checked after this poll, so even
        // a zero timeout looks once.
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _status = status;
        } else {
            if (std::chrono::steady_clock::now() >= end)
                return std::nullopt;
            if (meanwhile)
                meanwhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return _status;
}

}  // namespace test_support
