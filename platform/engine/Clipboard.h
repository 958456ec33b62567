#pragma once

#include <functional>
#include <string>

namespace platform::engine {

// The system clipboard as the engine offers it: text kept in the process, and handed on to the host's
// clipboard when a host back-end is set (the player on a terminal sets one that writes the terminal's
// clipboard sequence). Main thread; nothing blocks or fails here (a back-end's error reaches the caller
// of SetText). Engine::ResetForTests empties it and removes the back-end.
class Clipboard {
public:
    // Keeps `text` (replacing the previous text) and passes it to the host back-end, if any.
    static void SetText(const std::string& text);
    // The text set last; "" before any.
    static const std::string& GetText();

    // Called with every text set from now on; an empty function removes the back-end.
    static void SetHostBackEnd(std::function<void(const std::string&)> backEnd);

    static void ResetForTests();
};

}  // namespace platform::engine
