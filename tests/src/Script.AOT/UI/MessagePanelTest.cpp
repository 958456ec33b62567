/*
 * Drives the message dialog through whole open, press and close cycles by stepping the engine's
 * clock and reading the scale of the dialog's box. The fixture puts the packaged template into the
 * test's resource folder, registers the component types it names, and clears the dialog's shared
 * state before and after each test. Actions given to the dialog append a tagged name to one list,
 * so a test can see which Show an action came from and how often it ran. Timing matters: opening
 * takes 0.25 s, closing takes 0.2 s, and the chosen action runs when the close ends.
 */
#include "Script.AOT/UI/MessagePanel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Script.AOT/UI/UITypes.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/TerminalFrontEnd.h"
#include "engine/UiTypes.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"
#include "tween/Ease.h"

namespace Qel::UI {

namespace {

using platform::engine::Button;
using platform::engine::Engine;
using platform::engine::GameObject;
using platform::engine::RectTransform;
using platform::engine::Ref;
using platform::engine::Text;
using platform::engine::Vector3;

// One engine step in seconds. The tests subtract it from a duration to stop one frame before the
// end, then run that last frame by itself. A close of 0.2 s takes twelve such frames.
constexpr double Frame = Engine::FrameSeconds;

// The packaged template less its title and close button.
constexpr const char* TwoButtonTemplate = R"({"objects": [
  {"name": "MessagePanel", "components": [
      {"type": "Engine.Canvas"},
      {"type": "Qel.UI.MessagePanel", "fields": {
          "txtMessage": {"$ref": "message"}, "btnTrue": {"$ref": "confirm"}, "btnFalse": {"$ref": "cancel"}}}],
   "children": [
      {"name": "Box", "components": [{"type": "Engine.RectTransform"}], "children": [
          {"name": "Message", "id": "message", "components": [{"type": "Engine.Text"}]},
          {"name": "Confirm", "id": "confirm", "components": [{"type": "Engine.Button"}]},
          {"name": "Cancel", "id": "cancel", "components": [{"type": "Engine.Button"}]}]}]}
]})";

// Searches depth first and starts with the object itself, so the first match in child order wins
// when names repeat. Gives nullptr when nothing matches.
Ref<GameObject> FindIn(const Ref<GameObject>& object, const std::string& name) {
    if (object->GetName() == name)
        return object;
    for (std::size_t i = 0; i < object->GetChildCount(); ++i)
        if (auto found = FindIn(object->GetChild(i), name))
            return found;
    return nullptr;
}

class MessagePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The template is copied rather than used in place, so that a test can replace or remove
        // it without touching the packaged one.
        std::filesystem::copy_file(std::filesystem::path(PACKAGED_RESOURCES) / "messagePanel.json",
                                   scope.Folder() / "resources" / "messagePanel.json");
        // The registry is shared by the whole process, so types left by another test must go
        // before the modules are added again.
        platform::reflection::Registry::ResetForTests();
        platform::engine::RegisterUiTypes(platform::reflection::Registry::AddModule("Engine"));
        RegisterUiTypes(platform::reflection::Registry::AddModule("Script.AOT"));
        // The dialog outlives a single Show and is reused by the next one, so a dialog left from
        // an earlier test must be forgotten here.
        MessagePanel::ResetForTests();
    }
    void TearDown() override {
        MessagePanel::ResetForTests();
        platform::reflection::Registry::ResetForTests();
    }

    // Show with actions that record their name, prefixed with `tag`.
    MessagePanel* ShowTagged(const std::string& tag, std::optional<std::string> title = "网络异常",
                             std::optional<std::string> message = "网络连接失败，请检查网络后重试。") {
        // Builds one action per button. The tag is captured by value because the action runs
        // frames later, after this function has returned; for tag "first" the confirm button adds
        // "first confirm".
        auto record = [this, tag](const char* action) {
            return [this, tag, action] { runs.push_back(tag + " " + action); };
        };
        // Keeping the reference lets the helpers below reach the dialog even while it is hidden.
        // When Show gives nothing the reference is null, and those helpers must not be used.
        shown = MessagePanel::Show(std::move(title), std::move(message), record("confirm"), record("cancel"),
                                   record("close"));
        return shown.Get();
    }
    // The dialog Show gave last, active or not.
    Ref<GameObject> Root() const { return &shown->GetGameObject(); }
    Ref<RectTransform> Box() const { return FindIn(Root(), "Box")->GetComponent<RectTransform>(); }
    // Reads one axis as a measure of progress; tests that care about all axes compare the whole
    // vector.
    float Scale() const { return Box()->localScale.x; }
    std::string TextOf(const char* name) const { return FindIn(Root(), name)->GetComponent<Text>()->text; }
    // Presses the button component directly, so it also reaches buttons of a hidden dialog. A
    // failed ASSERT returns from this helper only, and the calling test goes on.
    void Press(const char* name) const {
        auto object = FindIn(Root(), name);
        ASSERT_TRUE(object) << name;
        object->GetComponent<Button>()->Press();
    }

    // Declared first, so it is built before the log and the dialog reference and destroyed after
    // them.
    platform::engine::EngineTestScope scope;
    platform::engine::LogCapture log;
    std::vector<std::string> runs;
    Ref<MessagePanel> shown;
};

TEST_F(MessagePanelTest, ShowBuildsTheDialogFromTheTemplateAndOpensItWithAnOvershoot) {
    auto* panel = ShowTagged("first");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(GameObject::Find("MessagePanel"), Root());
    EXPECT_EQ(Root()->GetParent(), nullptr);
    EXPECT_EQ(TextOf("Title"), "网络异常");
    EXPECT_EQ(TextOf("Message"), "网络连接失败，请检查网络后重试。");
    // The box is already at zero before any frame has run, so the dialog cannot flash at full
    // size.
    EXPECT_EQ(Box()->localScale, Vector3::Zero());

    float peak = 0;
    // Fifteen frames are 0.25 s, the whole opening. The peak is sampled after each frame because
    // the overshoot to about 1.1 lies in the middle and the final scale of 1 would not reveal it.
    for (int frame = 0; frame < 15; ++frame) {
        Engine::RunFrame();
        peak = std::max(peak, Scale());
    }
    EXPECT_NEAR(peak, 1.1, 0.01);
    EXPECT_EQ(Box()->localScale, Vector3::One());
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(log.Lines().empty());

    // Absent texts clear their elements; the same dialog is reused.
    EXPECT_EQ(ShowTagged("second", std::nullopt, std::nullopt), panel);
    EXPECT_EQ(TextOf("Title"), "");
    EXPECT_EQ(TextOf("Message"), "");
}

TEST_F(MessagePanelTest, ASecondShowTakesOverTextsAndActionsAndRestartsTheOpening) {
    auto* first = ShowTagged("first", "一", "一一");
    Engine::AdvanceSeconds(0.1);
    // Makes sure the first opening was well under way, so that the zero scale after the second
    // Show proves a restart.
    ASSERT_GT(Scale(), 0.5f);
    auto* second = ShowTagged("second", "二", "二二");
    EXPECT_EQ(second, first);
    EXPECT_EQ(Scale(), 0);
    EXPECT_EQ(TextOf("Title"), "二");
    EXPECT_EQ(TextOf("Message"), "二二");

    Engine::AdvanceSeconds(0.25);
    EXPECT_EQ(Scale(), 1);
    // The half second after a press lets the close finish and its action run; the Show that
    // follows reopens the dialog for the next button. From the second pass on, the press therefore
    // arrives right at the start of an opening.
    for (auto* button : {"Confirm", "Cancel", "Close"}) {
        Press(button);
        Engine::AdvanceSeconds(0.5);
        ShowTagged("second", "二", "二二");
    }
    EXPECT_EQ(runs, (std::vector<std::string>{"second confirm", "second cancel", "second close"}));
}

TEST_F(MessagePanelTest, ShowDuringTheCloseDropsThePendingActionAndKeepsTheDialogOpen) {
    ShowTagged("first");
    Engine::AdvanceSeconds(0.5);
    Press("Confirm");
    // Half of the 0.2 s close, so the confirm action is still pending when Show is called again.
    Engine::AdvanceSeconds(0.1);
    ShowTagged("second");
    EXPECT_EQ(Scale(), 0);
    // Far longer than the rest of the old close, so a pending action that survived would have run
    // by now.
    Engine::AdvanceSeconds(1);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(Root()->IsActiveSelf());
    EXPECT_EQ(Scale(), 1);

    Press("Cancel");
    Engine::AdvanceSeconds(0.2);
    EXPECT_EQ(runs, std::vector<std::string>{"second cancel"});
}

TEST_F(MessagePanelTest, TheLastPressBeforeTheCloseEndsChoosesTheOneAction) {
    struct Case {
        const char* first;
        const char* second;
        const char* runs;
    };
    const Case cases[] = {
        {"Confirm", "Cancel", "cancel"},
        {"Cancel", "Close", "close"},
        {"Confirm", "Confirm", "confirm"},  // the same button twice runs once
    };
    for (auto& presses : cases) {
        SCOPED_TRACE(std::string(presses.first) + " then " + presses.second);
        // The list belongs to the fixture and is shared by the cases in this loop.
        runs.clear();
        auto* panel = ShowTagged("t");
        Engine::AdvanceSeconds(0.5);
        Press(presses.first);
        Engine::AdvanceSeconds(0.1);
        Press(presses.second);
        // The close restarts for its full 0.2 s from the second press.
        Engine::AdvanceSeconds(0.2 - Frame);
        // A close that had not restarted would have ended 0.1 s after the second press, before
        // this point, and the list would not be empty.
        EXPECT_TRUE(runs.empty());
        EXPECT_TRUE(panel->GetGameObject().IsActiveSelf());
        // The twelfth frame since the second press: the action runs and the dialog is hidden in
        // the same step.
        Engine::RunFrame();
        EXPECT_EQ(runs, std::vector<std::string>{std::string("t ") + presses.runs});
        EXPECT_FALSE(panel->GetGameObject().IsActiveSelf());
        EXPECT_EQ(Box()->localScale, Vector3::Zero());

        // Hidden: presses do nothing until the next Show.
        Press("Cancel");
        Engine::AdvanceSeconds(1);
        EXPECT_EQ(runs.size(), 1u);
    }
}

TEST_F(MessagePanelTest, ThreeActionsOfOneEffectTakeEffectOncePerClosing) {
    int closings = 0;
    // One callable fills all three slots, so the count shows how many actions ran no matter which
    // button won.
    auto closed = [&] { ++closings; };
    for (auto* button : {"Confirm", "Cancel", "Close"}) {
        shown = MessagePanel::Show("网络异常", "重试", closed, closed, closed);
        Engine::AdvanceSeconds(0.5);
        Press(button);
        Press("Confirm");
        Press("Close");
        Press(button);
        Engine::AdvanceSeconds(0.5);
    }
    // Twelve presses in three closings give three calls: presses within one close replace the
    // choice instead of adding to it.
    EXPECT_EQ(closings, 3);
}

TEST_F(MessagePanelTest, APressDuringTheOpeningClosesFromTheCurrentScale) {
    ShowTagged("t");
    // Nine frames are 0.15 s of the 0.25 s opening.
    Engine::AdvanceSeconds(9 * Frame);  // past full size, overshooting
    float current = Scale();
    ASSERT_GT(current, 1.0f);
    Press("Confirm");
    Engine::RunFrame();
    // In-back swells first: a twelfth of the way into the close.
    float expected =
        current *
        (1 - static_cast<float>(platform::tween::Evaluate(platform::tween::Ease::InBack, 1.0 / 12)));
    // The close scales whatever size the box had when pressed, not full size. Evaluate is negative
    // this early in the curve, so 1 minus it is above 1 and the box first grows a little.
    EXPECT_FLOAT_EQ(Scale(), expected);
    EXPECT_GT(Scale(), current);
    // One frame of the close has already run, so this is exactly what remains of the 0.2 s.
    Engine::AdvanceSeconds(0.2 - Frame);
    EXPECT_EQ(runs, std::vector<std::string>{"t confirm"});
}

TEST_F(MessagePanelTest, ATemplateWithoutCloseButtonOrTitleWorksWithTwoButtons) {
    // Must be written before the first Show, because that one builds the dialog and later ones
    // reuse it.
    scope.WriteResource("messagePanel.json", TwoButtonTemplate);
    auto* panel = ShowTagged("t", "网络异常", "消息");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(TextOf("Message"), "消息");
    Engine::AdvanceSeconds(0.5);
    Press("Confirm");
    Engine::AdvanceSeconds(0.5);
    ShowTagged("t");
    Engine::AdvanceSeconds(0.5);
    Press("Cancel");
    Engine::AdvanceSeconds(0.5);
    // The title and the close action are still passed in, but with no element to receive them they
    // are dropped without a log line.
    EXPECT_EQ(runs, (std::vector<std::string>{"t confirm", "t cancel"}));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MessagePanelTest, AfterASceneChangeShowBuildsANewDialog) {
    scope.WriteResource("scenes.json", R"(["scenes/Empty"])");
    scope.WriteResource("scenes/Empty.json", R"({"objects": []})");
    Ref<MessagePanel> first = ShowTagged("first");
    Engine::AdvanceSeconds(0.5);
    Press("Confirm");  // a close in flight when the scene goes

    // Loads the empty scene, entry 0 of the list written above, which destroys the dialog together
    // with the old scene.
    platform::engine::SceneManager::LoadScene(0);
    // The reference notices the destruction and compares equal to null, so it can be tested where
    // a raw pointer would dangle.
    EXPECT_EQ(first, nullptr);
    Engine::AdvanceSeconds(0.5);
    EXPECT_TRUE(runs.empty());  // it ended with its dialog

    Ref<MessagePanel> second = ShowTagged("second");
    ASSERT_TRUE(second);
    // The new dialog must belong to the scene now active, or it would not share that scene's
    // lifetime.
    EXPECT_EQ(second->GetGameObject().GetScene(), platform::engine::SceneManager::GetActiveScene());
    EXPECT_EQ(Box()->localScale, Vector3::Zero());
    Engine::AdvanceSeconds(0.5);
    Press("Close");
    Engine::AdvanceSeconds(0.5);
    EXPECT_EQ(runs, std::vector<std::string>{"second close"});
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MessagePanelTest, AnUnusableTemplateShowsNothingAndSaysWhy) {
    struct Case {
        const char* text;  // nullptr: no template
        const char* error;
    };
    const char* incomplete =
        "MessagePanel: template messagePanel: expected the Qel.UI.MessagePanel component on the root, a "
        "first "
        "child with a RectTransform, and the btnTrue and btnFalse buttons";
    // After the missing file, the cases break one demand at a time: no panel component on the
    // root, a first child without a RectTransform, and no btnFalse. The last three share one
    // message that lists all the demands.
    const Case cases[] = {
        {nullptr, "MessagePanel: template messagePanel: the packaged resource is missing"},
        {R"({"objects": [{"name": "MessagePanel", "components": [{"type": "Engine.Canvas"}],
             "children": [{"name": "Box", "components": [{"type": "Engine.RectTransform"}]}]}]})",
         incomplete},
        {R"({"objects": [{"name": "MessagePanel", "components": [{"type": "Qel.UI.MessagePanel",
             "fields": {"btnTrue": {"$ref": "b"}, "btnFalse": {"$ref": "b"}}}],
             "children": [{"name": "Box"}, {"name": "B", "id": "b", "components": [{"type": "Engine.Button"}]}]}]})",
         incomplete},
        {R"({"objects": [{"name": "MessagePanel", "components": [{"type": "Qel.UI.MessagePanel",
             "fields": {"btnTrue": {"$ref": "b"}}}],
             "children": [{"name": "B", "id": "b", "components": [{"type": "Engine.RectTransform"},
                                                               {"type": "Engine.Button"}]}]}]})",
         incomplete},
    };
    for (auto& broken : cases) {
        // Removing a file that is not there is no error, so this also works in the pass after the
        // one that left no template.
        std::filesystem::remove(scope.Folder() / "resources" / "messagePanel.json");
        if (broken.text)
            scope.WriteResource("messagePanel.json", broken.text);
        // Drops the previous case's error, since the check below compares the full list of errors.
        log.Clear();
        EXPECT_EQ(ShowTagged("t"), nullptr) << broken.error;
        EXPECT_EQ(log.Texts(platform::engine::LogLevel::Error), std::vector<std::string>{broken.error});
        // The broken templates name their root MessagePanel too, so this shows that no half-built
        // dialog stays behind.
        EXPECT_FALSE(GameObject::Find("MessagePanel"));
    }
}

// The packaged template read by a person at a terminal.
TEST_F(MessagePanelTest, TheTerminalFrontEndPresentsTheDialogAndAnswersIt) {
    // The pipe plays the keyboard: the front end reads from fds[0] and the test types into fds[1].
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::ostringstream output;
    {
        // The inner block ends the front end's life before the descriptors it reads from are
        // closed.
        platform::engine::TerminalFrontEnd frontEnd(fds[0], output);
        ShowTagged("t");
        Engine::RunFrame();
        EXPECT_EQ(output.str(),
                  "----------------------------------------\n"
                  "网络异常\n"
                  "网络连接失败，请检查网络后重试。\n"
                  "  [1] 确定\n"
                  "  [2] 取消\n"
                  "  [3] ×\n"
                  "Choose 1-3: ");
        // Option 2 is the second button listed, which is the cancel button.
        ASSERT_EQ(write(fds[1], "2\n", 2), 2);
        // The action is recorded only after the answer has been read and the close has finished,
        // so frames must keep running; the time limit keeps a lost answer from hanging the test.
        EXPECT_TRUE(Engine::RunUntil([&] { return !runs.empty(); }, 1e9, std::chrono::seconds(20)));
        EXPECT_EQ(runs, std::vector<std::string>{"t cancel"});
    }
    close(fds[0]);
    close(fds[1]);
}

}  // namespace

}  // namespace Qel::UI
