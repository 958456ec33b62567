/*
 * Checks how a button's press runs its listeners: their order, changes made during a press,
 * presses that must do nothing, and a listener that throws. The listeners add to the fixture's
 * calls, and the tests compare that vector after Press. No test runs a frame, so they see only
 * what Press has done by the time it returns.
 */
#include "engine/Button.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "support/EngineTestScope.h"

namespace platform::engine {

namespace {

class ButtonTest : public ::testing::Test {
protected:
    ButtonTest() {
        button = buttonObject->AddComponent<Button>();
        buttonObject->SetParent(parent);
    }

    // Declared first, so the scope exists before the objects are created and outlives the Refs to
    // them.
    EngineTestScope scope;
    Ref<GameObject> parent = GameObject::Create("Box");
    Ref<GameObject> buttonObject = GameObject::Create("Confirm");
    Ref<Button> button;
    std::vector<std::string> calls;
};

TEST_F(ButtonTest, APressCallsTheListenersInOrderUntilTheyAreRemoved) {
    button->onClick.AddListener([&] { calls.push_back("first"); });
    button->onClick.AddListener([&] { calls.push_back("second"); });
    button->onClick.AddListener(nullptr);  // not added
    EXPECT_EQ(button->onClick.GetListenerCount(), 2u);
    button->Press();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    button->onClick.RemoveAllListeners();
    button->Press();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ButtonTest, ListenersRewiredDuringAPressTakeEffectFromTheNextPress) {
    // The first press still runs both listeners it began with, although this one clears the list,
    // and adds "old" and "old second". The second press finds only the new listener.
    button->onClick.AddListener([&] {
        calls.push_back("old");
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([&] { calls.push_back("new"); });
    });
    button->onClick.AddListener([&] { calls.push_back("old second"); });
    button->Press();
    button->Press();
    EXPECT_EQ(calls, (std::vector<std::string>{"old", "old second", "new"}));
}

TEST_F(ButtonTest, APressOnAnInactiveOrDestroyedButtonDoesNothing) {
    button->onClick.AddListener([&] { calls.push_back("pressed"); });
    // The second round leaves the button's own object active and switches off its parent, which
    // must stop the press as well.
    for (auto& object : {buttonObject, parent}) {
        object->SetActive(false);
        button->Press();
        EXPECT_TRUE(calls.empty()) << object->GetName() << " inactive";
        object->SetActive(true);
    }
    // Taken before Destroy, so the press below reaches the destroyed component itself without
    // going through the Ref.
    Button* raw = button.Get();
    EngineObject::Destroy(button);
    raw->Press();  // its memory stays until the end of the frame
    EXPECT_TRUE(calls.empty()) << "destroyed button";
    EXPECT_EQ(buttonObject->GetComponent<Button>(), nullptr);
}

TEST_F(ButtonTest, AListenerErrorReachesThePresser) {
    button->onClick.AddListener([] { throw std::runtime_error("listener failed"); });
    button->onClick.AddListener([&] { calls.push_back("after"); });
    // The exception leaves Press at the first listener, so the second never runs.
    EXPECT_THROW(button->Press(), std::runtime_error);
    EXPECT_TRUE(calls.empty());
}

}  // namespace

}  // namespace platform::engine
