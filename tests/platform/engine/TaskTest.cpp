/*
 * Follows coroutine tasks from start to end: how far a task runs when it is started, how results
 * and errors pass through co_await, and when a task is dropped along with its owner. Tests start
 * small coroutines on a component or on the engine, advance frames, then look at the recorded
 * steps, the captured log and the number of live Probes. A count back at zero shows that the
 * coroutine frames, and what they held, are gone.
 */
#include "engine/Task.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ManualOperation.h"
#include "engine/Engine.h"
#include "engine/FrameWait.h"
#include "engine/GameObject.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace platform::engine {

namespace {

class Host : public Component {};

// Counts the live instances: a resource that a coroutine frame holds.
struct Probe {
    explicit Probe(int& live) : _live(live) { ++_live; }
    ~Probe() { --_live; }
    int& _live;
};

using Steps = std::vector<std::string>;

// The coroutine keeps only the pointer, so the vector must outlive the task.
Task<> TwoSteps(Steps* steps) {
    steps->push_back("first");
    co_await NextFrame();
    steps->push_back("second");
}

Task<int> Doubled(int value) {
    co_await NextFrame();
    co_return value * 2;
}

Task<int> Immediately(int value) {
    co_return value;
}

// Taken by value, the message lives in the coroutine frame and is still valid after the wait.
Task<int> FailsAfterAFrame(std::string message) {
    co_await NextFrame();
    throw std::runtime_error(message);
}

Task<> FailsAtOnce(std::string message) {
    throw std::runtime_error(message);
    // Never reached, but it makes the function a coroutine. Without it, the throw would leave the
    // call itself and no task would carry the error.
    co_return;
}

class TaskTest : public ::testing::Test {
protected:
    // Declared first, so it is set up before the object below is created and torn down after the
    // other members.
    EngineTestScope scope;
    LogCapture log;
    Ref<GameObject> object = GameObject::Create("host");
    Ref<Host> host = object->AddComponent<Host>();
};

TEST_F(TaskTest, FirstStepRunsBeforeTheStartingCallReturns) {
    std::vector<std::pair<const char*, std::function<void(Task<>)>>> starters{
        {"StartCoroutine", [&](Task<> task) { host->StartCoroutine(std::move(task)); }},
        {"Engine::StartTask", [](Task<> task) { Engine::StartTask(std::move(task)); }},
    };
    for (auto& [name, start] : starters) {
        Steps steps;
        start(TwoSteps(&steps));
        EXPECT_EQ(steps, Steps{"first"}) << name;
        Engine::RunFrame();
        EXPECT_EQ(steps, (Steps{"first", "second"})) << name;
    }
}

TEST_F(TaskTest, AwaitedTasksGiveTheirResultOrTheirError) {
    struct Outcome {
        int doubled = 0;
        int immediate = 0;
        std::vector<std::string> errors;
        bool ended = false;
    } outcome;
    // The lambda captures nothing and takes a pointer instead: parameters are copied into the
    // coroutine frame, while captures would stay in the lambda object.
    auto caller = [](Outcome* out) -> Task<> {
        out->immediate = co_await Immediately(5);
        out->doubled = co_await Doubled(21);
        try {
            co_await FailsAfterAFrame("after a frame");
        } catch (const std::runtime_error& error) {
            out->errors.push_back(error.what());
        }
        try {
            co_await FailsAtOnce("at once");
        } catch (const std::runtime_error& error) {
            out->errors.push_back(error.what());
        }
        out->ended = true;
    };
    host->StartCoroutine(caller(&outcome));
    // An awaited task that does not wait finishes within the caller's step.
    EXPECT_EQ(outcome.immediate, 5);
    // Doubled waits for a frame, so the caller is suspended at its second await and the result is
    // still unset.
    EXPECT_EQ(outcome.doubled, 0);
    EXPECT_TRUE(Engine::RunUntil([&] { return outcome.ended; }, 1));
    EXPECT_EQ(outcome.doubled, 42);
    EXPECT_EQ(outcome.errors, (std::vector<std::string>{"after a frame", "at once"}));
    // The caller caught both errors, so neither may reach the log.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(TaskTest, AnErrorThatNobodyAwaitsIsLoggedOnceWithItsMessage) {
    // The task throws before its first wait, so the error is already logged when StartCoroutine
    // returns.
    host->StartCoroutine(FailsAtOnce("解析 buildconfig.json 失败: bad"));
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{LogLevel::Error, "解析 buildconfig.json 失败: bad"}}));
    log.Clear();

    // Through a chain: the awaiting task lets it pass, the root logs it once.
    auto passes = []() -> Task<> { co_await FailsAfterAFrame("from the inner task"); };
    Engine::StartTask(passes());
    EXPECT_TRUE(log.Lines().empty());
    Engine::AdvanceSeconds(0.5);
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{LogLevel::Error, "from the inner task"}}));
}

enum class WaitKind { Seconds, NestedUntil, Operation };

// Holds one Probe while it waits in the chosen way. The nested case holds a second one in the
// inner task, so live reaches 2 there and 1 otherwise.
Task<> HoldAndWait(int* live, WaitKind kind, ManualOperation* operation, Steps* steps) {
    Probe probe(*live);
    switch (kind) {
        case WaitKind::Seconds:
            co_await WaitForSeconds(10);
            break;
        case WaitKind::NestedUntil: {
            auto inner = [](int* innerLive) -> Task<> {
                Probe innerProbe(*innerLive);
                co_await WaitUntil([] { return false; });
            };
            co_await inner(live);
            break;
        }
        case WaitKind::Operation:
            co_await *operation;
            break;
    }
    steps->push_back("went on");
}

TEST_F(TaskTest, DestroyingTheOwnerEndsItsTasksAndReleasesWhatTheyHold) {
    for (bool destroyObject : {true, false}) {
        for (auto kind : {WaitKind::Seconds, WaitKind::NestedUntil, WaitKind::Operation}) {
            SCOPED_TRACE(testing::Message()
                         << "destroy object " << destroyObject << ", wait " << static_cast<int>(kind));
            auto owner = GameObject::Create("owner");
            auto component = owner->AddComponent<Host>();
            int live = 0;
            ManualOperation operation;
            Steps steps;
            component->StartCoroutine(HoldAndWait(&live, kind, &operation, &steps));
            Engine::RunFrame();
            EXPECT_GT(live, 0);
            EXPECT_EQ(operation.HasWaiter(), kind == WaitKind::Operation);

            if (destroyObject)
                GameObject::Destroy(owner);
            else
                Component::Destroy(component);
            // Checked before another frame runs: destroying the owner must release the frames,
            // nested ones included, at once.
            EXPECT_EQ(live, 0);
            EXPECT_FALSE(operation.HasWaiter());

            // Gives a task that was wrongly kept its chance to go on: the operation finishes, and
            // 11 seconds outlast the wait of 10.
            operation.Finish(1);
            Engine::AdvanceSeconds(11);
            EXPECT_TRUE(steps.empty());
        }
    }
}

TEST_F(TaskTest, ATaskThatDestroysItsOwnerEndsAtItsNextAwait) {
    // The inner task destroys the owner of the whole chain while it is running. It still records
    // "destroyed", then ends at its next await, and the outer task does not resume either.
    auto destroysOwner = [](Ref<GameObject> owner, int* live, Steps* steps) -> Task<> {
        Probe probe(*live);
        auto inner = [](Ref<GameObject> target, Steps* innerSteps) -> Task<> {
            co_await NextFrame();
            GameObject::Destroy(target);
            innerSteps->push_back("destroyed");
            co_await WaitUntil([] { return true; });  // ready, yet the end of the chain
            innerSteps->push_back("inner went on");
        };
        co_await inner(owner, steps);
        steps->push_back("outer went on");
    };
    int live = 0;
    Steps steps;
    host->StartCoroutine(destroysOwner(object, &live, &steps));
    Engine::RunFrame();
    EXPECT_EQ(steps, Steps{"destroyed"});
    EXPECT_EQ(live, 0);
    EXPECT_EQ(object, nullptr);
    Engine::AdvanceSeconds(0.5);
    EXPECT_EQ(steps, Steps{"destroyed"});
}

TEST_F(TaskTest, AFinishedOperationContinuesAtOnceAndALaterOneResumesWhereItFinishes) {
    ManualOperation finished;
    finished.Finish(7);
    ManualOperation later;
    std::vector<int> results;
    auto awaitBoth = [](ManualOperation* first, ManualOperation* second, std::vector<int>* out) -> Task<> {
        out->push_back(co_await *first);
        out->push_back(co_await *second);
    };
    Engine::StartTask(awaitBoth(&finished, &later, &results));
    // A finished operation does not suspend the task, so 7 is there when StartTask returns, while
    // the second await is still waiting.
    EXPECT_EQ(results, std::vector<int>{7});
    later.Finish(8);  // resumed inside Finish, no frame in between
    EXPECT_EQ(results, (std::vector<int>{7, 8}));
}

TEST_F(TaskTest, TasksOfTheEngineEndOnlyWithTheReset) {
    int live = 0;
    auto holds = [](int* count) -> Task<> {
        Probe probe(*count);
        co_await WaitUntil([] { return false; });
    };
    Engine::StartTask(holds(&live));
    // The task was started on the engine, so destroying an object does not end it; the Probe stays
    // alive until the reset.
    GameObject::Destroy(object);
    Engine::AdvanceSeconds(1);
    EXPECT_EQ(live, 1);
    Engine::ResetForTests();
    EXPECT_EQ(live, 0);
}

TEST_F(TaskTest, ADestroyedComponentStartsNothing) {
    // The raw pointer is taken before the destruction, so that the call below can still reach the
    // component.
    Component* stale = host.Get();
    Component::Destroy(host);
    Steps steps;
    stale->StartCoroutine(TwoSteps(&steps));  // its memory stays until the end of the frame
    EXPECT_TRUE(steps.empty());
}

}  // namespace

}  // namespace platform::engine
