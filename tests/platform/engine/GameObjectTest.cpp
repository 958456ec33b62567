/*
 * Runs the engine frame by frame and checks which component callbacks happen, on which object and
 * in which frame. Small test components append entries such as "a.Update@1" to one shared list,
 * and comparing that list as a whole checks order and frame number together. A test builds
 * objects, steps time with Engine::RunFrame and then looks at the list, at references or at the
 * count of living recorders. The fixture clears the list and the type registry before each test.
 */
#include "engine/GameObject.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/FrameWait.h"
#include "engine/Time.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace platform::engine {

namespace {

// Global because components are made through AddComponent without arguments, so a test cannot hand
// them a list of its own.
std::vector<std::string> calls;

class Recorder : public Component {
public:
    // Tells an object that is really deleted from one whose references merely read as none. SetUp
    // does not reset it, so the exact counts below rely on earlier tests having left no Recorder
    // alive.
    static inline int live = 0;
    Recorder() { ++live; }
    ~Recorder() override { --live; }

protected:
    void Awake() override { Record("Awake"); }
    void Start() override { Record("Start"); }
    void Update() override { Record("Update"); }

    void Record(const char* callback) {
        calls.push_back(GetGameObject().GetName() + "." + callback + "@" +
                        std::to_string(Time::GetFrameCount()));
    }
};

// Adds a Recorder to its object in its first Update.
class Spawner : public Component {
protected:
    void Update() override {
        if (!_spawned)
            GetGameObject().AddComponent<Recorder>();
        _spawned = true;
    }
    bool _spawned = false;
};

class Failing : public Component {
protected:
    void Awake() override { throw std::runtime_error("awake failed"); }
    void Update() override { throw std::runtime_error("update failed"); }
};

class SelfDestroying : public Component {
protected:
    void Update() override {
        Destroy(this);
        // Uses its object after Destroy(this), which works only because deletion waits for the end
        // of the frame.
        calls.push_back("still here: " + GetGameObject().GetName());
    }
};

class NotAComponent {};

class GameObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        reflection::Registry::ResetForTests();
    }
    void TearDown() override { reflection::Registry::ResetForTests(); }

    EngineTestScope scope;
    LogCapture log;
};

TEST_F(GameObjectTest, AwakeRunsWhileAddingStartOnTheNextFrameThenUpdateEveryFrame) {
    auto object = GameObject::Create("a");
    object->AddComponent<Recorder>();
    EXPECT_EQ(calls, std::vector<std::string>{"a.Awake@0"});
    Engine::RunFrame();
    Engine::RunFrame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake@0", "a.Start@1", "a.Update@1", "a.Update@2"}));

    // Added during a frame: Start waits for the next one.
    calls.clear();
    auto spawner = GameObject::Create("s");
    spawner->AddComponent<Spawner>();
    Engine::RunFrame();  // Spawner starts; its Update adds the Recorder
    Engine::RunFrame();  // every due Start runs before the frame's Updates
    // Frames 1 and 2 are already over, so these are 3 and 4. In frame 3 the Recorder awakes inside
    // the Spawner's Update, after "a" has updated; in frame 4 its Start comes before the Update of
    // "a", although "a" is older.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"a.Update@3", "s.Awake@3", "s.Start@4", "a.Update@4", "s.Update@4"}));
}

TEST_F(GameObjectTest, OnlyObjectsActiveInTheHierarchyStartAndUpdate) {
    auto parent = GameObject::Create("parent");
    auto child = GameObject::Create("child");
    child->SetParent(parent);
    child->AddComponent<Recorder>();
    parent->SetActive(false);
    EXPECT_TRUE(child->IsActiveSelf());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    Engine::RunFrame();
    EXPECT_EQ(calls, std::vector<std::string>{"child.Awake@0"});
    parent->SetActive(true);
    Engine::RunFrame();
    // Frame 1 passed while the parent was inactive, so the Start put off from then carries frame
    // 2.
    EXPECT_EQ(calls, (std::vector<std::string>{"child.Awake@0", "child.Start@2", "child.Update@2"}));
}

TEST_F(GameObjectTest, DestroyMakesEveryReferenceNoneAtOnceAndDeletesAtTheEndOfTheFrame) {
    auto root = GameObject::Create("root");
    auto child = GameObject::Create("child");
    child->SetParent(root);
    Ref<Recorder> onRoot = root->AddComponent<Recorder>();
    Ref<Component> onChild = child->AddComponent<Recorder>();
    Ref<EngineObject> asBase = onChild;
    ASSERT_EQ(Recorder::live, 2);

    GameObject::Destroy(root);
    for (bool none :
         {root == nullptr, child == nullptr, onRoot == nullptr, onChild == nullptr, asBase == nullptr})
        EXPECT_TRUE(none);
    EXPECT_FALSE(GameObject::Find("child"));
    EXPECT_THROW(root->GetName(), MissingReferenceError);
    // Destroying the root took the child along, but both recorders stay allocated until the frame
    // has run.
    EXPECT_EQ(Recorder::live, 2);
    Engine::RunFrame();
    EXPECT_EQ(Recorder::live, 0);
    // Only Awakes ran: a destroyed object gets no callbacks.
    EXPECT_EQ(calls, (std::vector<std::string>{"root.Awake@0", "child.Awake@0"}));
    GameObject::Destroy(root);  // none: nothing happens
}

TEST_F(GameObjectTest, DestroyingOneComponentLeavesTheObjectAndTheOthers) {
    auto object = GameObject::Create("a");
    auto first = object->AddComponent<Recorder>();
    auto second = object->AddComponent<Recorder>();
    Component::Destroy(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_NE(object, nullptr);
    // The lookup skips the destroyed component before it is deleted: the frame that brings live
    // from 2 to 1 has not run yet.
    EXPECT_EQ(object->GetComponent<Recorder>(), second);
    Engine::RunFrame();
    EXPECT_EQ(Recorder::live, 1);
    EXPECT_EQ(object->GetComponent<Recorder>(), second);
}

TEST_F(GameObjectTest, AComponentCanDestroyItselfInItsOwnUpdate) {
    auto object = GameObject::Create("a");
    auto component = object->AddComponent<SelfDestroying>();
    Engine::RunFrame();
    Engine::RunFrame();
    EXPECT_EQ(component, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"still here: a"});
}

TEST_F(GameObjectTest, FindGivesTheFirstActiveObjectWithExactlyThatName) {
    auto inactive = GameObject::Create("TEngineMgr");
    inactive->SetActive(false);
    auto first = GameObject::Create("TEngineMgr");
    auto second = GameObject::Create("TEngineMgr");
    EngineObject::DontDestroyOnLoad(second);
    EXPECT_EQ(GameObject::Find("TEngineMgr"), first);
    GameObject::Destroy(first);
    EXPECT_EQ(GameObject::Find("TEngineMgr"), second);  // kept objects too
    for (const char* miss : {"tenginemgr", "TEngineMgr ", "TEngine", ""})
        EXPECT_EQ(GameObject::Find(miss), nullptr);
}

TEST_F(GameObjectTest, TheHierarchyKeepsOrderAndRefusesCycles) {
    auto root = GameObject::Create("root");
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    a->SetParent(root);
    b->SetParent(root);
    ASSERT_EQ(root->GetChildCount(), 2u);
    EXPECT_EQ(root->GetChild(0), a);
    EXPECT_EQ(root->GetChild(1), b);
    EXPECT_EQ(a->GetParent(), root);
    EXPECT_THROW(root->GetChild(2), std::out_of_range);
    // The root is the parent of a, so this would close a loop; the next line tries the shortest
    // loop, an object under itself.
    EXPECT_THROW(root->SetParent(a), std::invalid_argument);
    EXPECT_THROW(root->SetParent(root), std::invalid_argument);

    a->SetParent(b);
    EXPECT_EQ(root->GetChildCount(), 1u);
    EXPECT_EQ(b->GetChild(0), a);
    a->SetParent(nullptr);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetChildCount(), 0u);

    // A child destroyed alone leaves its parent's list.
    a->SetParent(root);
    // b is still under root here, and the count falls from 2 to 1 at once, with no frame run in
    // between.
    GameObject::Destroy(b);
    EXPECT_EQ(root->GetChildCount(), 1u);
    EXPECT_EQ(root->GetChild(0), a);
}

TEST_F(GameObjectTest, AddsComponentsByTheirRegisteredTypeName) {
    auto& module = reflection::Registry::AddModule("HotUpdate");
    module.AddType<Recorder>("EntryScene").Base<Component>();
    // The same C++ type without a registered base is refused, so it is the registration that
    // decides, not the class itself.
    module.AddType<Recorder>("Hot.Unmarked");
    module.AddType<NotAComponent>("Hot.NotAComponent");

    auto entry = GameObject::Create("Entry");
    Ref<Component> added = entry->AddComponent("EntryScene");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(entry->GetComponent<Recorder>(), added);
    EXPECT_EQ(calls, std::vector<std::string>{"Entry.Awake@0"});
    for (const char* name : {"entryscene", "Hot.Unmarked", "Hot.NotAComponent", "Missing"})
        EXPECT_EQ(entry->AddComponent(name), nullptr) << name;
    EXPECT_EQ(Recorder::live, 1);

    // The raw pointer is taken first because entry reads as none after Destroy. The object itself
    // lasts until the end of the frame, so the call through the pointer still reaches it.
    GameObject* destroyed = entry.Get();
    GameObject::Destroy(entry);
    EXPECT_EQ(destroyed->AddComponent("EntryScene"), nullptr);
    EXPECT_EQ(Recorder::live, 1);  // the destroyed one, until the end of the frame
}

TEST_F(GameObjectTest, ErrorsInCallbacksAreLoggedAndTheEngineGoesOn) {
    auto object = GameObject::Create("a");
    auto failing = object->AddComponent<Failing>();
    EXPECT_NE(failing, nullptr);
    object->AddComponent<Recorder>();
    Engine::RunFrame();
    Engine::RunFrame();
    // One error comes from Awake while adding and one from Update in each of the two frames, so a
    // failed Awake does not stop later Updates. The Recorder added after the failing component
    // still runs in frame 2.
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{"awake failed", "update failed", "update failed"}));
    EXPECT_EQ(calls.back(), "a.Update@2");
}

}  // namespace

}  // namespace platform::engine
