#pragma once

#include <cstdint>

#include "engine/EngineObject.h"
#include "engine/Ref.h"
#include "engine/Task.h"

namespace platform::engine {

class GameObject;
class SceneFields;

// Base of the behaviours that sit on a GameObject, added by
// GameObject::AddComponent or by a scene description (then created by type
// name through reflection: register the class with `.Base<Component>()`).
// Lifecycle callbacks, all on the main thread; an error raised by one is
// written as an error line with its message and the engine goes on:
// - ApplySceneFields: only for components of a scene description, with the
//   fields the description gives, before Awake.
// - Awake: while the component is being added (inside AddComponent or the
//   scene load), whether or not its object is active.
// - Start: once, in the first frame after the one in which it was added in
//   which its object is active in the hierarchy, before its first Update.
// - Update: every frame in which its object is active in the hierarchy.
// A destroyed component gets no further callbacks.
class Component : public EngineObject {
public:
    ~Component() override;

    // The object the component sits on (still readable after a Destroy, until
    // the end of that frame).
    GameObject& GetGameObject() const { return *_gameObject; }

    // Starts a task owned by this component without waiting: its first step
    // runs at once, before this returns. Destroying the component or its object
    // ends the task (see EngineObject::Destroy). On a destroyed component the
    // task is dropped without running.
    template <class T>
    void StartCoroutine(Task<T> task) {
        detail::TaskAccess::Start(std::move(task), this);
    }

protected:
    Component();

    virtual void ApplySceneFields(const SceneFields& fields);
    virtual void Awake();
    virtual void Start();
    virtual void Update();

private:
    friend class EngineCore;

    GameObject* _gameObject = nullptr;
    bool _started = false;
    std::int64_t _addedFrame = 0;
};

}  // namespace platform::engine

// Code on a component works with its object.
#include "engine/GameObject.h"
