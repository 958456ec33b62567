#pragma once

// Internal to the engine library: the one place of the process-wide engine
// state, behind the public facades (Engine, GameObject, Time, ...).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/FrameWait.h"
#include "engine/GameObject.h"
#include "engine/IoDriver.h"
#include "engine/Scene.h"
#include "engine/Task.h"

namespace platform::engine {

class SceneFields;

struct TimeState {
    double time = 0;
    double unscaledTime = 0;
    double deltaTime = 0;
    double unscaledDeltaTime = 0;
    double timeScale = 1;
    std::int64_t frameCount = 0;
};

class EngineCore {
public:
    using Clock = std::chrono::steady_clock;

    static EngineCore& Get();

    // Objects.
    static bool IsAlive(const EngineObject& object) { return object._life->alive; }
    GameObject& CreateObject(std::string name);
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return _objects; }
    void Destroy(EngineObject& object);
    void KeepAcrossLoads(GameObject& object);
    void SetParent(GameObject& object, GameObject* parent);
    // Puts a new component on the object without any callback; false (nothing
    // added) when the object is destroyed.
    bool Attach(GameObject& object, std::shared_ptr<Component> component);
    // ApplySceneFields (when given) and Awake of a live component.
    void Awake(Component& component, const SceneFields* fields);

    // Scenes.
    const Scene& ActiveScene() const { return _activeScene; }
    // Destroys every object not kept across loads and makes a new active scene.
    void BeginScene(int buildIndex, std::string name);

    // Tasks and waits.
    void StartRoot(std::coroutine_handle<> handle, detail::TaskPromiseBase& promise, Component* owner);
    void Register(FrameWait& wait);
    void Unregister(FrameWait& wait);

    // Clock.
    const TimeState& Time() const { return _time; }
    void SetTimeScale(double scale) { _time.timeScale = scale; }
    bool IsVirtualClock() const { return _virtualClock; }
    void SetVirtualClock(bool enabled) { _virtualClock = enabled; }

    // Frame loop.
    void RunFrame();
    // The gap after a frame: the wait (see Engine.h), then deleting what the
    // resumed tasks finished or destroyed.
    void WaitForNextFrame();

    // Any thread.
    void Post(std::function<void()> work);
    void RequestQuit();
    bool IsQuitRequested() const { return _quitRequested; }
    void SetIoDriver(IoDriver* driver);
    IoDriver* GetIoDriver() const { return _driver; }

    std::mt19937& RandomGenerator() { return _random; }

    // Worker-pool completions posted and not yet run (any thread).
    void BeginCompletion() { ++_completionsInFlight; }
    void EndCompletion() { --_completionsInFlight; }
    std::size_t CompletionsInFlight() const { return _completionsInFlight; }

    void Reset();

    // An error line with the error's message.
    static void LogError(std::exception_ptr error) noexcept;

private:
    EngineCore();

    void DestroyTree(GameObject& object, std::vector<Component*>& components);
    void Cancel(const std::vector<Component*>& owners);
    void AdvanceClock();
    void RunPosted();
    void StartComponents();
    void UpdateComponents();
    // Calls `callback` on every live component of an active object, logging its errors.
    template <class Callback>
    void ForEachActiveComponent(Callback callback);
    void ResumeWaits();
    void CollectTasks();
    void CollectObjects();
    void DestroyTasks(std::vector<std::coroutine_handle<>> handles);
    bool TakeWakeRequest();
    void WakeLocked();

    // Objects in creation order; destroyed ones stay until CollectObjects.
    std::vector<std::unique_ptr<GameObject>> _objects;
    bool _hasDestroyed = false;
    Scene _activeScene;
    int _lastSceneHandle = 0;

    std::vector<std::unique_ptr<detail::TaskRoot>> _tasks;
    // Waiting tasks by registration order.
    std::map<std::uint64_t, FrameWait*> _waits;
    std::uint64_t _lastWaitId = 0;

    TimeState _time;
    bool _virtualClock = false;
    Clock::time_point _lastFrameStart;

    std::mutex _mutex;  // guards the fields below it
    std::condition_variable _wakeup;
    std::vector<std::function<void()>> _posted;
    bool _wakeRequested = false;
    IoDriver* _driver = nullptr;  // written under the mutex, on the main thread
    std::atomic<bool> _quitRequested = false;
    std::atomic<std::size_t> _completionsInFlight = 0;

    std::mt19937 _random;
};

}  // namespace platform::engine
