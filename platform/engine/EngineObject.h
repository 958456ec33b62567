#pragma once

#include <memory>

namespace platform::engine {

template <class T>
class Ref;

namespace detail {
// Shared between an engine object and every Ref to it; cleared when the object
// is destroyed, long before its memory goes.
struct ObjectLife {
    bool alive = true;
};
}  // namespace detail

// Base of the objects the engine owns: GameObject and Component. Code holds
// them through Ref, never owns them. Main thread.
class EngineObject {
public:
    virtual ~EngineObject();
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;

    // Destroys a GameObject (with its components and its children) or a single
    // Component. At once: every Ref to it compares equal to none, it gets no
    // further callbacks, and the tasks its components own end (their coroutine
    // frames are destroyed, releasing what they hold; a task that is running
    // right now, e.g. the one calling Destroy, ends at its next co_await).
    // The C++ objects are deleted at the end of the frame, so a component may
    // destroy itself from its own code and return. None: nothing happens.
    static void Destroy(const Ref<EngineObject>& object);
    // Keeps the object's top-level ancestor, with everything under it, across
    // scene loads; for a component, its game object's. None: nothing happens.
    static void DontDestroyOnLoad(const Ref<EngineObject>& object);

protected:
    EngineObject();

private:
    template <class>
    friend class Ref;
    friend class EngineCore;

    std::shared_ptr<detail::ObjectLife> _life;
};

}  // namespace platform::engine
