#include "engine/Clipboard.h"

#include <utility>

namespace platform::engine {

namespace {

struct ClipboardState {
    std::string text;
    std::function<void(const std::string&)> hostBackEnd;
};

ClipboardState& State() {
    static ClipboardState state;
    return state;
}

}  // namespace

void Clipboard::SetText(const std::string& text) {
    auto& state = State();
    state.text = text;
    if (state.hostBackEnd)
        state.hostBackEnd(state.text);
}

const std::string& Clipboard::GetText() {
    return State().text;
}

void Clipboard::SetHostBackEnd(std::function<void(const std::string&)> backEnd) {
    State().hostBackEnd = std::move(backEnd);
}

void Clipboard::ResetForTests() {
    State() = ClipboardState{};
}

}  // namespace platform::engine
