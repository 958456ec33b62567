/*
 * Checks that a text field tells its change listeners only when the text really differs, and its
 * end listeners when an edit is finished, each time with the text it then holds.
 */
#include "engine/InputField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "support/EngineTestScope.h"

namespace platform::engine {

namespace {

TEST(InputFieldTest, ListenersHearTextChangesAndTheEndOfAnEdit) {
    EngineTestScope scope;
    auto field = GameObject::Create("Name")->AddComponent<InputField>();
    std::vector<std::string> changes;
    std::vector<std::string> ends;
    field->onValueChanged.AddListener([&](const std::string& text) { changes.push_back(text); });
    field->onEndEdit.AddListener([&](const std::string& text) { ends.push_back(text); });

    field->SetText("玩家");
    field->SetText("玩家");  // unchanged: no call
    field->SetText("");
    field->SetText("Qel");
    // Ending the edit passes on the text last set and does not count as a change.
    field->EndEdit();
    EXPECT_EQ(field->GetText(), "Qel");
    EXPECT_EQ(changes, (std::vector<std::string>{"玩家", "", "Qel"}));
    EXPECT_EQ(ends, std::vector<std::string>{"Qel"});
}

}  // namespace

}  // namespace platform::engine
