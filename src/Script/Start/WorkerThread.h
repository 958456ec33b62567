#pragma once

#include <functional>
#include <thread>

// A thread that is made at once and started later, at most once: the launcher's metadata worker, created
// with the launcher and started when the metadata loads have ended (or never). Nothing waits for it while
// the game runs. It is joined when its holder is destroyed (the engine's test reset) and by JoinAll before
// the process exits (the player), so that it never runs while the process's static objects are destroyed.
//
// Main thread, except the body, which runs on the new thread. The start is the only hand-over: everything
// the main thread wrote before Start is visible to the body.
class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> body);
    // Waits for the body when the thread was started and is still joinable.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs the body on a new thread; every later call does nothing. Raises std::system_error when the
    // system cannot start a thread (the thread then counts as not started).
    void Start();
    bool IsStarted() const { return _started; }

    // Waits for the body of every started thread whose holder still exists. The player calls it once its
    // frame loop has ended.
    static void JoinAll();

private:
    void Join();

    std::function<void()> _body;
    std::thread _thread;
    bool _started = false;
};
