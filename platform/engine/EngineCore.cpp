/*
 * Drives a frame loop over the objects, components and coroutine tasks it owns. RunFrame advances
 * the clock, runs posted work, starts and updates components, then resumes tasks whose waits are
 * due; WaitForNextFrame fills the gap that follows and ends early on a wake. Destruction has two
 * stages: Destroy clears liveness flags and ends owned tasks, while the objects' memory stays in
 * the lists until CollectObjects, so code may finish running inside an object it has just
 * destroyed. Posted work and the wake flag are exchanged with other threads under _mutex; the
 * object, task and wait lists take no lock and so need a single thread.
 */
#include "engine/EngineCore.h"

#include <algorithm>
#include <utility>

#include "engine/Clipboard.h"
#include "engine/Engine.h"
#include "engine/EngineSettings.h"
#include "engine/Log.h"
#include "engine/SceneFields.h"
#include "engine/WallClock.h"
#include "engine/WorkerPool.h"

namespace platform::engine {

namespace {

const auto FrameDuration =
    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(Engine::FrameSeconds));

}  // namespace

EngineCore& EngineCore::Get() {
    // Never destroyed: objects and coroutine frames must not be torn down in
    // an unknown order at exit.
    static EngineCore* core = new EngineCore();
    return *core;
}

EngineCore::EngineCore() : _lastFrameStart(Clock::now()), _random(std::random_device{}()) {}

// Rethrowing is the way to get at the error's type. `error` must hold an exception: rethrowing a
// null pointer is undefined.
void EngineCore::LogError(std::exception_ptr error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        Log::Error(exception.what());
    } catch (...) {
        Log::Error("unknown error");
    }
}

GameObject& EngineCore::CreateObject(std::string name) {
    // Plain `new` because the constructor is private and open to this class as a friend, which
    // make_unique is not. The returned reference survives growth of the list, since only the
    // owning pointers move.
    return *_objects.emplace_back(new GameObject(std::move(name), _activeScene));
}

void EngineCore::Destroy(EngineObject& object) {
    if (!IsAlive(object))
        return;
    std::vector<Component*> owners;
    if (auto* gameObject = dynamic_cast<GameObject*>(&object)) {
        if (gameObject->_parent)
            std::erase(gameObject->_parent->_children, gameObject);
        // Only the top of the destroyed tree is unlinked; the links inside it stay as they are,
        // and DestroyTree follows them.
        gameObject->_parent = nullptr;
        DestroyTree(*gameObject, owners);
    } else if (auto* component = dynamic_cast<Component*>(&object)) {
        component->_life->alive = false;
        owners.push_back(component);
    }
    _hasDestroyed = true;
    // Comes last: destroying a coroutine frame runs the destructors of its locals, and these must
    // already see the whole tree as dead.
    Cancel(owners);
}

void EngineCore::DestroyTree(GameObject& object, std::vector<Component*>& components) {
    object._life->alive = false;
    for (auto& component : object._components) {
        if (!IsAlive(*component))
            continue;
        component->_life->alive = false;
        components.push_back(component.get());
    }
    for (auto* child : object._children)
        DestroyTree(*child, components);
}

void EngineCore::Cancel(const std::vector<Component*>& owners) {
    std::vector<std::coroutine_handle<>> doomed;
    std::erase_if(_tasks, [&](const std::unique_ptr<detail::TaskRoot>& root) {
        if (!root->owner || std::find(owners.begin(), owners.end(), root->owner) == owners.end())
            return false;
        // A coroutine may not be destroyed while it executes, so a running one is only marked and
        // stays listed until CollectTasks finds it suspended.
        if (root->running) {
            root->cancelled = true;
            return false;
        }
        doomed.push_back(root->handle);
        return true;
    });
    // Frames are destroyed after erase_if has finished, because their destructors can call back
    // into the engine and change _tasks.
    DestroyTasks(std::move(doomed));
}

void EngineCore::DestroyTasks(std::vector<std::coroutine_handle<>> handles) {
    for (auto handle : handles)
        handle.destroy();
}

void EngineCore::KeepAcrossLoads(GameObject& object) {
    GameObject* root = &object;
    // Starts from the top ancestor because BeginScene looks at the scene of top-level objects
    // only, and destroying one takes its children along.
    while (root->_parent)
        root = root->_parent;
    auto keep = [](auto& self, GameObject& tree) -> void {
        tree._scene = DontDestroyOnLoadScene();
        for (auto* child : tree._children)
            self(self, *child);
    };
    keep(keep, *root);
}

// Does not check for cycles: the caller must have ruled out a parent inside the object's own tree,
// or `adopt` would recurse without end. Setting the same parent again moves the object to the end
// of the child list.
void EngineCore::SetParent(GameObject& object, GameObject* parent) {
    if (object._parent)
        std::erase(object._parent->_children, &object);
    object._parent = parent;
    // With no parent the scene is left alone, so an object taken out of a kept tree remains in the
    // kept scene.
    if (!parent)
        return;
    parent->_children.push_back(&object);
    auto adopt = [&](auto& self, GameObject& tree) -> void {
        tree._scene = parent->_scene;
        for (auto* child : tree._children)
            self(self, *child);
    };
    adopt(adopt, object);
}

bool EngineCore::Attach(GameObject& object, std::shared_ptr<Component> component) {
    if (!IsAlive(object))
        return false;
    component->_gameObject = &object;
    component->_addedFrame = _time.frameCount;
    object._components.push_back(std::move(component));
    return true;
}

void EngineCore::Awake(Component& component, const SceneFields* fields) {
    if (fields && IsAlive(component)) {
        try {
            component.ApplySceneFields(*fields);
        } catch (...) {
            LogError(std::current_exception());
        }
    }
    // Checked again because ApplySceneFields may have destroyed the component. An error from it is
    // only logged, and Awake still runs.
    if (!IsAlive(component))
        return;
    try {
        component.Awake();
    } catch (...) {
        LogError(std::current_exception());
    }
}

void EngineCore::BeginScene(int buildIndex, std::string name) {
    // By index: destroying ends tasks, whose frames may create objects.
    for (std::size_t i = 0; i < _objects.size(); ++i) {
        GameObject& object = *_objects[i];
        // Children are skipped here, as they go with their top-level ancestor. Objects appended
        // during the loop are reached too, because the size is read anew on each pass.
        if (IsAlive(object) && !object._parent && object._scene != DontDestroyOnLoadScene())
            Destroy(object);
    }
    _activeScene = Scene{++_lastSceneHandle, buildIndex, std::move(name)};
}

void EngineCore::StartRoot(std::coroutine_handle<> handle, detail::TaskPromiseBase& promise,
                           Component* owner) {
    // A task for a dead owner is dropped before it is first resumed here.
    if (owner && !IsAlive(*owner)) {
        handle.destroy();
        return;
    }
    auto& root = *_tasks.emplace_back(std::make_unique<detail::TaskRoot>());
    root.handle = handle;
    root.owner = owner;
    promise._root = &root;
    handle.resume();
    // The task may have finished without ever waiting; its frame is then freed here rather than at
    // the end of the frame.
    CollectTasks();
}

void EngineCore::Register(FrameWait& wait) {
    // Ids start at 1, which leaves 0 to mean "not registered" in Unregister. They only grow, so
    // the map's key order is the order of registration.
    wait._id = ++_lastWaitId;
    wait._frame = _time.frameCount;
    _waits.emplace(wait._id, &wait);
}

void EngineCore::Unregister(FrameWait& wait) {
    if (wait._id == 0)
        return;
    _waits.erase(wait._id);
    wait._id = 0;
}

// The clock goes first because Start and the waits compare their recorded frame with frameCount.
// Tasks are collected before objects, since ending a coroutine may destroy further objects, which
// CollectObjects then picks up.
void EngineCore::RunFrame() {
    AdvanceClock();
    RunPosted();
    StartComponents();
    UpdateComponents();
    ResumeWaits();
    CollectTasks();
    CollectObjects();
}

void EngineCore::AdvanceClock() {
    auto now = Clock::now();
    double unscaled =
        _virtualClock ? Engine::FrameSeconds : std::chrono::duration<double>(now - _lastFrameStart).count();
    // Updated in virtual mode too, so switching back to the real clock does not produce one huge
    // step.
    _lastFrameStart = now;
    ++_time.frameCount;
    _time.unscaledDeltaTime = unscaled;
    _time.unscaledTime += unscaled;
    // With a step of 0.02 and a scale of 0.5, game time moves by 0.01 and unscaled time by 0.02.
    _time.deltaTime = unscaled * _time.timeScale;
    _time.time += _time.deltaTime;
}

void EngineCore::RunPosted() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(_mutex);
        // Swapped out so that the items run without the lock: an item may itself call Post, which
        // takes the same mutex. What it posts runs in the next frame.
        work.swap(_posted);
    }
    for (auto& item : work) {
        try {
            item();
        } catch (...) {
            LogError(std::current_exception());
        }
    }
}

// Goes by index and re-reads the lists: callbacks create objects and add
// components as they run.
template <class Callback>
void EngineCore::ForEachActiveComponent(Callback callback) {
    for (std::size_t i = 0; i < _objects.size(); ++i) {
        GameObject* object = _objects[i].get();
        for (std::size_t j = 0; j < object->_components.size(); ++j) {
            // Tested before each component, since the previous callback may have destroyed or
            // deactivated the object.
            if (!IsAlive(*object) || !object->IsActiveInHierarchy())
                break;
            // The copy keeps the component in memory and stays valid if the callback adds
            // components and the vector reallocates.
            std::shared_ptr<Component> component = object->_components[j];
            if (!IsAlive(*component))
                continue;
            try {
                callback(*component);
            } catch (...) {
                LogError(std::current_exception());
            }
        }
    }
}

void EngineCore::StartComponents() {
    ForEachActiveComponent([this](Component& component) {
        // A component added in frame 7 gets Start in frame 8 at the earliest, or later if its
        // object is inactive until then.
        if (component._started || component._addedFrame >= _time.frameCount)
            return;
        // Set before the call, so a Start that throws is not repeated and Update still follows.
        component._started = true;
        component.Start();
    });
}

void EngineCore::UpdateComponents() {
    ForEachActiveComponent([](Component& component) {
        if (component._started)
            component.Update();
    });
}

void EngineCore::ResumeWaits() {
    // A resumed task may destroy other waiting tasks: look each wait up again.
    std::vector<std::pair<std::uint64_t, FrameWait*>> waiting(_waits.begin(), _waits.end());
    for (auto [id, wait] : waiting) {
        // The id is looked up before `wait` is dereferenced, as the pointer dangles once its
        // coroutine is gone. A wait registered in frame 7 is skipped in frame 7 and first asked in
        // frame 8.
        if (!_waits.contains(id) || wait->_frame >= _time.frameCount || !wait->IsDue())
            continue;
        // IsDue can run a caller's predicate, which may have destroyed this very wait; a failed
        // erase means `wait` must not be touched.
        if (!_waits.erase(id))
            continue;
        // Makes the later Unregister from the destructor do nothing. It must precede resume, which
        // can destroy the wait.
        wait->_id = 0;
        wait->_handle.resume();
    }
}

void EngineCore::CollectTasks() {
    std::vector<std::coroutine_handle<>> doomed;
    std::erase_if(_tasks, [&](const std::unique_ptr<detail::TaskRoot>& root) {
        // Running roots are passed over because StartRoot can get here from inside another task.
        if (root->running || !(root->finished || root->cancelled))
            return false;
        doomed.push_back(root->handle);
        return true;
    });
    DestroyTasks(std::move(doomed));
}

void EngineCore::CollectObjects() {
    if (!_hasDestroyed)
        return;
    // Cleared first, so that a Destroy called from a destructor sets it again for the next
    // collection.
    _hasDestroyed = false;
    // Deleted when this returns, after the lists are consistent again.
    std::vector<std::unique_ptr<GameObject>> deadObjects;
    std::vector<std::shared_ptr<Component>> deadComponents;
    for (auto& object : _objects) {
        if (!IsAlive(*object))
            continue;
        auto& components = object->_components;
        auto dead = std::stable_partition(components.begin(), components.end(),
                                          [](const std::shared_ptr<Component>& c) { return IsAlive(*c); });
        std::move(dead, components.end(), std::back_inserter(deadComponents));
        components.erase(dead, components.end());
    }
    auto dead = std::stable_partition(_objects.begin(), _objects.end(),
                                      [](const std::unique_ptr<GameObject>& o) { return IsAlive(*o); });
    std::move(dead, _objects.end(), std::back_inserter(deadObjects));
    _objects.erase(dead, _objects.end());
}

bool EngineCore::TakeWakeRequest() {
    std::lock_guard lock(_mutex);
    return std::exchange(_wakeRequested, false);
}

void EngineCore::WaitForNextFrame() {
    if (_virtualClock) {
        // Virtual time must not run ahead of real work in flight: wait up to a frame for it.
        bool workerPending = WorkerPool::PendingJobs() > 0;
        if (_driver) {
            bool pending = workerPending || _driver->HasPendingWork();
            _driver->Poll(pending ? FrameDuration : std::chrono::nanoseconds::zero());
        } else if (workerPending) {
            std::unique_lock lock(_mutex);
            _wakeup.wait_for(lock, FrameDuration, [this] { return _wakeRequested; });
        }
        TakeWakeRequest();
    } else {
        // Measured from the start of the last frame, so its work counts: with a 20 ms frame and 5
        // ms of work, 15 ms remain.
        auto deadline = _lastFrameStart + FrameDuration;
        for (;;) {
            bool woken = TakeWakeRequest();
            auto now = Clock::now();
            auto wait = woken || now >= deadline
                            ? std::chrono::nanoseconds::zero()
                            : std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
            if (_driver) {
                _driver->Poll(wait);
            } else if (wait > wait.zero()) {
                std::unique_lock lock(_mutex);
                _wakeup.wait_until(lock, deadline, [this] { return _wakeRequested; });
            }
            // A wake during the wait causes one more round, which takes the flag, polls the driver
            // without blocking and leaves.
            if (woken || wait == wait.zero())
                break;
        }
    }
    CollectTasks();
    CollectObjects();
}

void EngineCore::WakeLocked() {
    _wakeRequested = true;
    if (_driver)
        _driver->Wake();
    else
        _wakeup.notify_all();
}

void EngineCore::Post(std::function<void()> work) {
    std::lock_guard lock(_mutex);
    _posted.push_back(std::move(work));
    WakeLocked();
}

void EngineCore::RequestQuit() {
    // Set before the wake, so the loop it rouses already sees the request.
    _quitRequested = true;
    std::lock_guard lock(_mutex);
    WakeLocked();
}

void EngineCore::SetIoDriver(IoDriver* driver) {
    std::lock_guard lock(_mutex);
    _driver = driver;
}

void EngineCore::Reset() {
    // No job may run on while the state it works for is torn down.
    WorkerPool::WaitUntilIdle();
    // Tasks first: their frames may refer to components.
    std::vector<std::coroutine_handle<>> doomed;
    for (auto& root : _tasks)
        doomed.push_back(root->handle);
    _tasks.clear();
    DestroyTasks(std::move(doomed));
    // All flags are cleared before anything is deleted, so no destructor finds another object of
    // the list alive.
    for (auto& object : _objects) {
        object->_life->alive = false;
        for (auto& component : object->_components)
            component->_life->alive = false;
    }
    // Moved out first: destructors that look through the object list find it empty instead of half
    // destroyed.
    auto objects = std::move(_objects);
    _objects.clear();
    objects.clear();
    _hasDestroyed = false;
    _waits.clear();
    _activeScene = Scene{};
    _lastSceneHandle = 0;
    _time = TimeState{};
    _virtualClock = false;
    _lastFrameStart = Clock::now();
    {
        std::lock_guard lock(_mutex);
        _posted.clear();
        _completionsInFlight = 0;
        _wakeRequested = false;
        _driver = nullptr;
    }
    _quitRequested = false;
    _random = std::mt19937(std::random_device{}());
    Clipboard::ResetForTests();
    EngineSettings::ResetForTests();
    WallClock::FixForTests(std::nullopt);
}

}  // namespace platform::engine
