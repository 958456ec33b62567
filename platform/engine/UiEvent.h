#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform::engine {

// The listeners of a UI element's event (a button's click, an input field's
// edit), added at run time. Main thread.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // An empty listener is not added.
    void AddListener(Listener listener) {
        if (!listener)
            return;
        _listeners.push_back(std::move(listener));
        ++_generation;
    }
    void RemoveAllListeners() {
        _listeners.clear();
        ++_generation;
    }
    // Calls the listeners in the order they were added. Listeners added or
    // removed during the call take effect from the next call. An error raised
    // by a listener ends the call and reaches the caller.
    void Invoke(Args... args) const {
        auto listeners = _listeners;
        for (auto& listener : listeners)
            listener(args...);
    }

    std::size_t GetListenerCount() const { return _listeners.size(); }
    // Changes with every AddListener and RemoveAllListeners: tells an observer
    // that the element was wired anew (the terminal front-end re-presents a
    // dialog whose buttons were).
    std::uint64_t GetGeneration() const { return _generation; }

private:
    std::vector<Listener> _listeners;
    std::uint64_t _generation = 0;
};

}  // namespace platform::engine
