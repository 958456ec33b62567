#pragma once

#include <functional>

namespace platform::engine {

// Work for the main thread, posted from any thread.
class MainThreadContext {
public:
    // Any thread; never blocks on the main thread. The work runs on the main
    // thread at the start of the next frame, in posting order; work posted
    // while posted work runs waits for the frame after. Wakes a sleeping frame
    // loop (through IoDriver::Wake when a driver is set). An error raised by
    // the work is written as an error line with its message.
    static void Post(std::function<void()> work);
};

}  // namespace platform::engine
