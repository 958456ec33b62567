#pragma once

#include <any>
#include <memory>
#include <mutex>
#include <type_traits>

#include "SDKFramework/Aot/Core/ISDKEventForwarder.h"

namespace Brul::SDKFramework {

// Hands the SDK bridge's events to the one forwarder the hot-update code
// installed; without a forwarder an event is dropped silently and is not kept.
// Send may come from any thread and runs the forwarder on that thread; the
// forwarder slot is read and replaced under a short lock (never held while a
// forwarder runs), and a forwarder read by a send stays alive until that send
// returns. Errors of the forwarder reach the sender.
class SDKLocalEventMgr {
public:
    // Installs `forwarder` (shared with the caller); null is the same as Clear.
    static void SetForwarder(std::shared_ptr<ISDKEventForwarder> forwarder);
    static void Clear();

    // Calls the forwarder's operation with as many arguments, each as a
    // std::any holding a value of its own type T.
    template <class... T>
    requires(sizeof...(T) <= 6) static void Send(int eventId, T... args) {
        if (auto forwarder = CurrentForwarder())
            forwarder->Send(eventId, std::any(std::move(args))...);
    }

private:
    // A copy of the slot. (libstdc++ 12's atomic shared pointer unlocks its
    // load with relaxed order, which leaves a reader's access unordered against
    // the next store.)
    static std::shared_ptr<ISDKEventForwarder> CurrentForwarder();

    static inline std::mutex _slotLock;
    static inline std::shared_ptr<ISDKEventForwarder> _forwarder;
};

}  // namespace Brul::SDKFramework
