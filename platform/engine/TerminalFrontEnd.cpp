#include "engine/TerminalFrontEnd.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/Button.h"
#include "engine/Clipboard.h"
#include "engine/Engine.h"
#include "engine/EngineCore.h"
#include "engine/FrameWait.h"
#include "engine/MainThreadContext.h"
#include "engine/OpenDialog.h"
#include "engine/Task.h"
#include "engine/Text.h"

namespace platform::engine {

namespace detail {

// The front-end's main-thread side, shared with its watch task and with the
// lines posted by the reader, which outlive it.
class TerminalDialogState {
public:
    TerminalDialogState(std::ostream& output, std::function<void()> onEndOfInput)
        : _output(output), _onEndOfInput(std::move(onEndOfInput)) {}

    void Refresh() {
        auto current = FindOpenDialog();
        if (current == _shown)
            return;
        _shown = std::move(current);
        if (_shown.root)
            Print();
    }

    void OnLine(const std::string& line) {
        if (!_shown.root)
            return;
        auto begin = line.find_first_not_of(" \t\r");
        auto end = line.find_last_not_of(" \t\r");
        std::string choice = begin == std::string::npos ? "" : line.substr(begin, end - begin + 1);
        std::size_t number = 0;
        bool digits = !choice.empty() && choice.size() <= 4 &&
                      choice.find_first_not_of("0123456789") == std::string::npos;
        if (digits)
            number = std::stoul(choice);
        if (number < 1 || number > _shown.buttons.size()) {
            Prompt();
            return;
        }
        if (auto& button = _shown.buttons[number - 1])
            button->Press();
    }

    void OnEndOfInput() {
        if (auto action = std::exchange(_onEndOfInput, nullptr))
            action();
    }

private:
    void Print() {
        _output << "----------------------------------------\n";
        for (auto& text : _shown.texts)
            _output << text << '\n';
        for (std::size_t i = 0; i < _shown.captions.size(); ++i)
            _output << "  [" << i + 1 << "] " << _shown.captions[i] << '\n';
        Prompt();
    }

    void Prompt() { _output << "Choose 1-" << _shown.buttons.size() << ": " << std::flush; }

    std::ostream& _output;
    std::function<void()> _onEndOfInput;
    OpenDialog _shown;
};

}  // namespace detail

namespace {

using detail::TerminalDialogState;

Task<> Watch(std::weak_ptr<TerminalDialogState> weak) {
    for (;;) {
        if (auto state = weak.lock())
            state->Refresh();
        else
            co_return;
        co_await NextFrame();
    }
}

void PostLine(const std::weak_ptr<TerminalDialogState>& weak, std::string line) {
    MainThreadContext::Post([weak, line = std::move(line)] {
        if (auto state = weak.lock())
            state->OnLine(line);
    });
}

// The terminal's clipboard sequence for `text`: OSC 52 with the text in base64.
std::string ClipboardSequence(const std::string& text) {
    static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string sequence = "\x1b]52;c;";
    for (std::size_t i = 0; i < text.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(text[i]) << 16;
        if (i + 1 < text.size())
            group |= static_cast<std::uint8_t>(text[i + 1]) << 8;
        if (i + 2 < text.size())
            group |= static_cast<std::uint8_t>(text[i + 2]);
        sequence += Digits[(group >> 18) & 63];
        sequence += Digits[(group >> 12) & 63];
        sequence += i + 1 < text.size() ? Digits[(group >> 6) & 63] : '=';
        sequence += i + 2 < text.size() ? Digits[group & 63] : '=';
    }
    return sequence + "\a";
}

// The reader thread: lines of `input` until it ends or a byte arrives on
// `stop`.
void Read(int input, int stop, std::weak_ptr<TerminalDialogState> weak) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{input, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLNVAL)
            break;
        if (fds[0].revents == 0)
            continue;
        auto count = read(input, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(count));
        for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
            PostLine(weak, pending.substr(0, newline));
            pending.erase(0, newline + 1);
        }
    }
    if (!pending.empty())
        PostLine(weak, std::move(pending));
    MainThreadContext::Post([weak] {
        if (auto state = weak.lock())
            state->OnEndOfInput();
    });
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(int input, std::ostream& output, std::function<void()> onEndOfInput)
    : _state(std::make_shared<TerminalDialogState>(output, std::move(onEndOfInput))) {
    if (pipe(_stopPipe) != 0)
        throw std::system_error(errno, std::generic_category(), "TerminalFrontEnd: cannot create a pipe");
    try {
        _reader = std::thread(Read, input, _stopPipe[0], std::weak_ptr<TerminalDialogState>(_state));
    } catch (...) {
        close(_stopPipe[0]);
        close(_stopPipe[1]);
        throw;
    }
    Engine::StartTask(Watch(_state));
    Clipboard::SetHostBackEnd(
        [&output](const std::string& text) { output << ClipboardSequence(text) << std::flush; });
}

TerminalFrontEnd::~TerminalFrontEnd() {
    Clipboard::SetHostBackEnd(nullptr);
    char byte = 0;
    while (write(_stopPipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    _reader.join();
    close(_stopPipe[0]);
    close(_stopPipe[1]);
}

bool TerminalFrontEnd::IsInteractive() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && !std::getenv("CI");
}

}  // namespace platform::engine
