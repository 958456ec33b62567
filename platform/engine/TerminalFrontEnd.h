#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <thread>

namespace platform::engine {

namespace detail {
class TerminalDialogState;
}

// Lets a person answer dialogs when the player runs in a terminal. Generic:
// a dialog is a top-level object with a Canvas, active in the hierarchy, that
// has at least one active Button under it (the newest such object when there
// are several). While one is open, the front-end writes its texts (the active
// non-empty Texts not on a button, in hierarchy order) and its numbered
// buttons (captioned by the Texts on or under each button) to `output`, and
// presses the button whose number the person types as a line on `input`.
// The dialog is written again when it opens anew: after it was closed, when
// its texts change, or when its buttons are wired anew (a second Show). Other
// lines are answered with the prompt again; lines while no dialog is open
// are ignored.
//
// Threads: made and destroyed on the main thread, which does all the output
// and the presses (the watch is a task of the engine, looking once per frame;
// Engine::ResetForTests ends it). A reader thread of its own waits on `input`
// and posts each line to the main thread (MainThreadContext); it never blocks
// the frame loop. The player starts one only when IsInteractive().
//
// While it exists it is also the host back-end of the Clipboard: every text
// set there is written to `output` as the terminal's clipboard sequence
// (OSC 52: ESC "]52;c;", the text in base64, BEL), which terminals that allow
// it put on the system clipboard.
class TerminalFrontEnd {
public:
    // Starts the watch and the reader. `input` is a readable file descriptor
    // (standard input, a pipe in tests), left open for the caller to close
    // after the front-end is gone; `output` must outlive the front-end.
    // `onEndOfInput` (may be empty) runs once on the main thread when `input`
    // ends or fails, e.g. to quit the player. Raises std::system_error when
    // the reader cannot be started.
    TerminalFrontEnd(int input, std::ostream& output, std::function<void()> onEndOfInput = {});
    // Stops the reader (at once, even while it waits for input) and the watch.
    ~TerminalFrontEnd();
    TerminalFrontEnd(const TerminalFrontEnd&) = delete;
    TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

    // True when standard input and standard output are terminals and the
    // environment does not set CI. Any thread.
    static bool IsInteractive();

private:
    std::shared_ptr<detail::TerminalDialogState> _state;
    int _stopPipe[2] = {-1, -1};
    std::thread _reader;
};

}  // namespace platform::engine
