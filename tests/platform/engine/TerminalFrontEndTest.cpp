#include "engine/TerminalFrontEnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Clipboard.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Text.h"
#include "support/EngineTestScope.h"

namespace platform::engine {

namespace {

Ref<GameObject> Child(const Ref<GameObject>& parent, const char* name) {
    auto child = GameObject::Create(name);
    child->SetParent(parent);
    return child;
}

// A dialog built the way templates build them: texts and captioned buttons
// under a box under a canvas root.
struct Dialog {
    Ref<GameObject> root;
    Ref<Text> title;
    Ref<Text> message;
    std::vector<Ref<Button>> buttons;

    Dialog(std::vector<std::string>& presses, const std::vector<const char*>& captions, bool canvas = true) {
        root = GameObject::Create("Dialog");
        if (canvas)
            root->AddComponent<Canvas>();
        auto box = Child(root, "Box");
        title = Child(box, "Title")->AddComponent<Text>();
        title->text = "网络异常";
        message = Child(box, "Message")->AddComponent<Text>();
        message->text = "网络连接失败，请检查网络后重试。";
        Child(box, "Empty")->AddComponent<Text>();  // an empty text is not shown
        for (auto* caption : captions) {
            auto object = Child(box, "Button");
            auto button = object->AddComponent<Button>();
            Child(object, "Caption")->AddComponent<Text>()->text = caption;
            button->onClick.AddListener([&presses, caption] { presses.push_back(caption); });
            buttons.push_back(button);
        }
    }
};

constexpr const char* Printed =
    "----------------------------------------\n"
    "网络异常\n"
    "网络连接失败，请检查网络后重试。\n"
    "  [1] 确定\n"
    "  [2] 取消\n"
    "  [3] ×\n"
    "Choose 1-3: ";

class TerminalFrontEndTest : public ::testing::Test {
protected:
    TerminalFrontEndTest() {
        if (pipe(fds) != 0)
            throw std::runtime_error("no pipe");
        frontEnd.emplace(fds[0], output, [this] { ++endsOfInput; });
    }
    ~TerminalFrontEndTest() override {
        frontEnd.reset();
        close(fds[0]);
        if (fds[1] >= 0)
            close(fds[1]);
    }

    void Type(const std::string& text) {
        ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void EndInput() {
        close(fds[1]);
        fds[1] = -1;
    }
    // Frames until the reader's lines have reached the main thread and `done`
    // holds; the reader runs in real time, so the bound is wall time.
    static bool RunUntil(const std::function<bool()>& done) {
        return Engine::RunUntil(done, 1e9, std::chrono::seconds(20));
    }
    Dialog Open() { return Dialog(presses, {"确定", "取消", "×"}); }

    EngineTestScope scope;
    std::ostringstream output;
    int fds[2] = {-1, -1};
    int endsOfInput = 0;
    std::vector<std::string> presses;
    std::optional<TerminalFrontEnd> frontEnd;
};

TEST_F(TerminalFrontEndTest, AnOpenDialogIsPrintedOnceAndTheTypedNumberPressesItsButton) {
    auto dialog = Open();
    Engine::AdvanceSeconds(0.5);
    EXPECT_EQ(output.str(), Printed);

    Type("2\n");
    ASSERT_TRUE(RunUntil([&] { return !presses.empty(); }));
    EXPECT_EQ(presses, std::vector<std::string>{"取消"});
    EXPECT_EQ(output.str(), Printed);
}

TEST_F(TerminalFrontEndTest, OtherLinesGetThePromptAgain) {
    auto dialog = Open();
    Engine::RunFrame();
    Type("\n0\n4\nabc\n 3 \r\n");
    ASSERT_TRUE(RunUntil([&] { return !presses.empty(); }));
    EXPECT_EQ(presses, std::vector<std::string>{"×"});
    EXPECT_EQ(output.str(), std::string(Printed) + "Choose 1-3: Choose 1-3: Choose 1-3: Choose 1-3: ");
}

TEST_F(TerminalFrontEndTest, LinesWhileNoDialogIsOpenAreIgnored) {
    Type("1\n");
    EndInput();
    ASSERT_TRUE(RunUntil([&] { return endsOfInput == 1; }));  // the line came before the end
    auto dialog = Open();
    Engine::AdvanceSeconds(0.5);
    EXPECT_TRUE(presses.empty());
    EXPECT_EQ(output.str(), Printed);
}

TEST_F(TerminalFrontEndTest, ADialogIsPrintedAgainWhenItOpensAnew) {
    auto dialog = Open();
    Engine::RunFrame();
    EXPECT_EQ(output.str(), Printed);

    dialog.root->SetActive(false);  // closed
    Engine::RunFrame();
    dialog.root->SetActive(true);
    Engine::RunFrame();
    EXPECT_EQ(output.str(), std::string(Printed) + Printed);

    // Shown again while open: its buttons are wired anew.
    dialog.buttons[0]->onClick.RemoveAllListeners();
    dialog.buttons[0]->onClick.AddListener([&] { presses.push_back("rewired"); });
    Engine::RunFrame();
    EXPECT_EQ(output.str(), std::string(Printed) + Printed + Printed);

    dialog.title->text = "提示";
    Engine::RunFrame();
    auto text = output.str();
    EXPECT_NE(text.find("提示\n网络连接失败"), std::string::npos) << text;

    Type("1\n");
    ASSERT_TRUE(RunUntil([&] { return !presses.empty(); }));
    EXPECT_EQ(presses, std::vector<std::string>{"rewired"});
}

TEST_F(TerminalFrontEndTest, OnlyActiveCanvasTreesWithActiveButtonsAreDialogs) {
    Dialog noCanvas(presses, {"A"}, false);
    Dialog hiddenButtons(presses, {"B"});
    for (auto& button : hiddenButtons.buttons)
        button->GetGameObject().SetActive(false);
    Dialog underParent(presses, {"C"});
    underParent.root->SetParent(GameObject::Create("Holder"));
    Engine::AdvanceSeconds(0.5);
    EXPECT_EQ(output.str(), "");

    // The newest open dialog is the one answered; inactive buttons are left out.
    Dialog older(presses, {"Old"});
    Dialog newer(presses, {"New", "Hidden", "Other"});
    newer.buttons[1]->GetGameObject().SetActive(false);
    Engine::RunFrame();
    EXPECT_NE(output.str().find("  [1] New\n  [2] Other\nChoose 1-2: "), std::string::npos) << output.str();
    Type("2\n");
    ASSERT_TRUE(RunUntil([&] { return !presses.empty(); }));
    EXPECT_EQ(presses, std::vector<std::string>{"Other"});
}

TEST_F(TerminalFrontEndTest, TheEndOfInputIsReportedOnceOnTheMainThread) {
    Type("1");  // a last line without a newline still counts
    auto dialog = Open();
    Engine::RunFrame();
    EndInput();
    ASSERT_TRUE(RunUntil([&] { return endsOfInput == 1; }));
    EXPECT_EQ(presses, std::vector<std::string>{"确定"});
    Engine::AdvanceSeconds(0.5);
    EXPECT_EQ(endsOfInput, 1);
}

TEST_F(TerminalFrontEndTest, ClipboardTextIsWrittenAsTheTerminalsClipboardSequence) {
    struct Case {
        const char* text;
        const char* base64;
    };
    // Every remainder of the length by three, and UTF-8.
    const Case cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"中文", "5Lit5paH"}};
    for (const auto& c : cases) {
        output.str("");
        Clipboard::SetText(c.text);
        EXPECT_EQ(output.str(), std::string("\x1b]52;c;") + c.base64 + "\a") << c.text;
        EXPECT_EQ(Clipboard::GetText(), c.text);
    }
    frontEnd.reset();
    output.str("");
    Clipboard::SetText("after");
    EXPECT_EQ(output.str(), "");
    EXPECT_EQ(Clipboard::GetText(), "after");
}

}  // namespace

}  // namespace platform::engine
