#include "engine/Template.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/RectTransform.h"
#include "engine/SceneFields.h"
#include "engine/SceneManager.h"
#include "engine/Text.h"
#include "engine/UiTypes.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace platform::engine {

namespace {

// Takes a text and a button of its template by reference, as a dialog does.
class Probe : public Component {
public:
    Ref<Text> label;
    Ref<Button> button;
    Ref<Image> notAnImage;

protected:
    void ApplySceneFields(const SceneFields& fields) override {
        label = fields.GetComponent<Text>("label");
        button = fields.GetComponent<Button>("button");
        notAnImage = fields.GetComponent<Image>("label");
    }
};

constexpr const char* Dialog = R"({"objects": [
  {"name": "Dialog", "components": [
      {"type": "Engine.Canvas"},
      {"type": "Engine.RectTransform", "fields": {"sizeDelta": [1080, 1920]}},
      {"type": "Tests.Probe", "fields": {"label": {"$ref": "label"}, "button": {"$ref": "ok"}}}],
   "children": [
      {"name": "Box", "components": [
          {"type": "Engine.RectTransform", "fields": {"sizeDelta": [800, 500], "localScale": [0.5, 0.5, 1]}},
          {"type": "Engine.Image", "fields": {"sprite": "panel", "color": [1, 0, 0.5], "preserveAspect": true}}],
       "children": [
          {"name": "Label", "id": "label", "components": [{"type": "Engine.Text", "fields": {"text": "网络异常"}}]},
          {"name": "Name", "components": [{"type": "Engine.InputField", "fields": {"text": "Qel"}}]},
          {"name": "Ok", "id": "ok", "active": false, "components": [
              {"type": "Engine.Button"},
              {"type": "Engine.Image", "fields": {"color": [0, 0, 0, 0.25]}}]}]}]}
]})";

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        reflection::Registry::ResetForTests();
        auto& module = reflection::Registry::AddModule("Engine");
        RegisterUiTypes(module);
        module.AddType<Probe>("Tests.Probe").Base<Component>();
        scope.WriteResource("dialog.json", Dialog);
    }
    void TearDown() override { reflection::Registry::ResetForTests(); }

    EngineTestScope scope;
    LogCapture log;
};

TEST_F(TemplateTest, EachInstanceIsANewTopLevelTreeWhoseReferencesPointIntoItself) {
    auto dialog = Template::Load("dialog");
    auto first = dialog.Instantiate();
    auto second = dialog.Instantiate();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_FALSE(first == second);
    EXPECT_TRUE(log.Lines().empty());

    for (auto& root : {first, second}) {
        EXPECT_EQ(root->GetName(), "Dialog");
        EXPECT_EQ(root->GetParent(), nullptr);
        EXPECT_EQ(root->GetScene(), SceneManager::GetActiveScene());
        EXPECT_TRUE(root->GetComponent<Canvas>());
        auto box = root->GetChild(0);
        auto probe = root->GetComponent<Probe>();
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->label, box->GetChild(0)->GetComponent<Text>());
        EXPECT_EQ(probe->button, box->GetChild(2)->GetComponent<Button>());
        EXPECT_EQ(probe->notAnImage, nullptr);
    }
}

TEST_F(TemplateTest, TheUiComponentsTakeTheirFields) {
    auto root = Template::Load("dialog").Instantiate();
    auto box = root->GetChild(0);
    EXPECT_EQ(root->GetComponent<RectTransform>()->sizeDelta, (Vector2{1080, 1920}));
    auto boxRect = box->GetComponent<RectTransform>();
    EXPECT_EQ(boxRect->sizeDelta, (Vector2{800, 500}));
    EXPECT_EQ(boxRect->localScale, (Vector3{0.5f, 0.5f, 1}));
    auto image = box->GetComponent<Image>();
    EXPECT_EQ(image->sprite, "panel");
    EXPECT_EQ(image->color, (Color{1, 0, 0.5f, 1}));
    EXPECT_TRUE(image->preserveAspect);
    EXPECT_EQ(box->GetChild(0)->GetComponent<Text>()->text, "网络异常");
    EXPECT_EQ(box->GetChild(1)->GetComponent<InputField>()->GetText(), "Qel");
    auto ok = box->GetChild(2);
    EXPECT_FALSE(ok->IsActiveSelf());
    EXPECT_EQ(ok->GetComponent<Image>()->color, (Color{0, 0, 0, 0.25f}));
    EXPECT_EQ(ok->GetComponent<Image>()->sprite, "");
}

struct BadField {
    const char* component;
    const char* fields;
    const char* message;
};

const BadField BadFields[] = {
    {"Engine.RectTransform", R"({"sizeDelta": [1]})", R"(field "sizeDelta" must be [x, y])"},
    {"Engine.RectTransform", R"({"localScale": [1, 1, "1"]})", R"(field "localScale" must be [x, y, z])"},
    {"Engine.Image", R"({"color": [1, 1]})", R"(field "color" must be [r, g, b] or [r, g, b, a])"},
    {"Engine.Image", R"({"preserveAspect": 1})", R"(field "preserveAspect" must be true or false)"},
    {"Engine.Text", R"({"text": 5})", R"(field "text" must be a string)"},
};

TEST_F(TemplateTest, AFieldOfTheWrongShapeIsAnErrorLineAndTheComponentIsStillBuilt) {
    for (auto& bad : BadFields) {
        scope.WriteResource("bad.json",
                            std::string(R"({"objects": [{"name": "Bad", "components": [{"type": ")") +
                                bad.component + R"(", "fields": )" + bad.fields + "}]}]}");
        log.Clear();
        auto root = Template::Load("bad").Instantiate();
        EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{bad.message});
        EXPECT_EQ(root->GetName(), "Bad");
    }
}

struct BadTemplate {
    std::optional<std::string> text;  // none: the resource is missing
    const char* message;
};

TEST_F(TemplateTest, AnUnusableTemplateRaisesSceneLoadError) {
    const BadTemplate cases[] = {
        {std::nullopt, "template broken: the packaged resource is missing"},
        {R"({"objects": []})", "template broken: expected exactly one top-level object, found 0"},
        {R"({"objects": [{"name": "A"}, {"name": "B"}]})",
         "template broken: expected exactly one top-level object, found 2"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Engine.Missing"}]}]})",
         "template broken: objects[0].components[0]: no type \"Engine.Missing\" is registered"},
    };
    for (auto& bad : cases) {
        std::filesystem::remove(scope.Folder() / "resources" / "broken.json");
        if (bad.text)
            scope.WriteResource("broken.json", *bad.text);
        try {
            Template::Load("broken");
            ADD_FAILURE() << "no error for " << bad.message;
        } catch (const SceneLoadError& error) {
            EXPECT_EQ(std::string(error.what()), bad.message);
        }
    }
}

}  // namespace

}  // namespace platform::engine
