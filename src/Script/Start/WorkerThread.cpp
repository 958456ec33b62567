/*
 * Runs a stored body on its own thread and lists each started holder, so that one call can join
 * them all.
 */
#include "Script/Start/WorkerThread.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The holders of started threads. Main thread only.
std::vector<WorkerThread*>& Started() {
    static std::vector<WorkerThread*> started;
    return started;
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> body) : _body(std::move(body)) {}

WorkerThread::~WorkerThread() {
    // Comes first because destroying a std::thread that is still joinable ends the process through
    // std::terminate.
    Join();
    std::erase(Started(), this);
}

void WorkerThread::Start() {
    if (_started)
        return;
    _thread = std::thread(_body);
    _started = true;
    Started().push_back(this);
}

void WorkerThread::JoinAll() {
    for (WorkerThread* thread : Started())
        thread->Join();
}

void WorkerThread::Join() {
    // False for a thread that never started or was already joined, so joining twice is harmless.
    if (_thread.joinable())
        _thread.join();
}
