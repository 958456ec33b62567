/*
 * Loads scenes by their position in a list of JSON resources and checks what follows: which
 * objects survive, what a component knows when it wakes, and what an error leaves behind. The
 * fixture registers the component types under the names the JSON uses and writes the list with two
 * scenes; the third, scenes/Broken, is written by the tests that need it. Components report
 * through the shared records vector, while the log capture holds the errors that a load reports
 * without throwing.
 */
#include "engine/SceneManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/FrameWait.h"
#include "engine/GameObject.h"
#include "engine/SceneDescription.h"
#include "engine/SceneFields.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace platform::engine {

namespace {

// Global because the loader creates the components, so a test cannot hand them a place to write
// to. SetUp empties it, or lines of an earlier test would count.
std::vector<std::string> records;

// Folds presence, name, own active flag and parent into one text, so a single string comparison
// checks them all: an inactive QAPoco below Canvas gives "QAPoco (inactive) under Canvas", an
// empty reference "none".
std::string Describe(const Ref<GameObject>& object) {
    if (!object)
        return "none";
    std::string text = object->GetName() + (object->IsActiveSelf() ? "" : " (inactive)");
    if (auto parent = object->GetParent())
        text += " under " + parent->GetName();
    return text;
}

class Marker : public Component {};

// Like the launcher: takes three objects and a value from the scene and looks
// at them in Awake.
class Launcher : public Component {
protected:
    void ApplySceneFields(const SceneFields& fields) override {
        reporter = fields.GetObject("reporter");
        qaPoco = fields.GetObject("qaPoco");
        gameNotice = fields.GetObject("gameNotice");
        // A null result leaves title unset, which Awake writes as "absent"; that keeps a missing
        // field apart from an empty string.
        if (auto* value = fields.GetValue("title"))
            title = value->get<std::string>();
    }
    void Awake() override {
        // Runs while the scene is still loading and takes the launcher out of it, so the next load
        // does not destroy it.
        DontDestroyOnLoad(this);
        // Looking up Marker here shows that the referenced object already has its components,
        // although QAPoco is inactive and comes after the launcher in the JSON.
        records.push_back("reporter=" + Describe(reporter) + ", qaPoco=" + Describe(qaPoco) +
                          ", gameNotice=" + Describe(gameNotice) + ", title=" + title.value_or("absent") +
                          ", qaPoco has Marker=" + (qaPoco && qaPoco->GetComponent<Marker>() ? "yes" : "no"));
    }

private:
    Ref<GameObject> reporter;
    Ref<GameObject> qaPoco;
    Ref<GameObject> gameNotice;
    std::optional<std::string> title;
};

class FailingAwake : public Component {
protected:
    void Awake() override { throw std::runtime_error("buildconfig unreadable"); }
};

class BadField : public Component {
protected:
    // The test gives "count" the number 3, so GetObject throws. The error is logged and Awake must
    // still run, which its record proves.
    void ApplySceneFields(const SceneFields& fields) override { fields.GetObject("count"); }
    void Awake() override { records.push_back("BadField awake"); }
};

// Loads the first scene again from a task, as a restart does.
class Restarter : public Component {
protected:
    void Start() override { StartCoroutine(Restart()); }

private:
    // LoadScene destroys the object that owns this task while the task is running. The body still
    // goes on to its next co_await, so the first record appears; the task ends there, and the
    // second must not.
    Task<> Restart() {
        co_await NextFrame();
        SceneManager::LoadScene(0);
        records.push_back("loaded from a destroyed object");
        co_await NextFrame();
        records.push_back("went on after its object was destroyed");
    }
};

// Both references name objects that come later in the text, one of them nested under Canvas, so
// they can be resolved only when the ids of the whole description are known. The null for
// gameNotice must arrive as an empty reference.
constexpr const char* LaunchScene = R"({"objects": [
  {"name": "GameLauncher", "components": [{"type": "GameLauncher", "fields": {
      "reporter": {"$ref": "reporter"}, "qaPoco": {"$ref": "qa"}, "gameNotice": null, "title": "启动"}}]},
  {"name": "Reporter", "id": "reporter", "active": false},
  {"name": "Canvas", "children": [
      {"name": "QAPoco", "id": "qa", "active": false, "components": [{"type": "Tests.Marker"}]}]}
]})";

// The position is the build index: 0 is Launch, 1 is Game, 2 is Broken.
constexpr const char* List = R"(["scenes/Launch", "scenes/Game", "scenes/Broken"])";

constexpr const char* GameScene = R"({"objects": [
  {"name": "GameRoot", "components": [{"type": "Tests.Marker"}, {"type": "Tests.Restarter"}]}
]})";

class SceneManagerTest : public ::testing::Test {
protected:
    // The registry is shared by the whole process, so it is reset both before the types are added
    // and after the test. The fixture's members are built before SetUp runs, so scope can already
    // take resources here.
    void SetUp() override {
        records.clear();
        reflection::Registry::ResetForTests();
        auto& module = reflection::Registry::AddModule("Tests");
        module.AddType<Launcher>("GameLauncher").Base<Component>();
        module.AddType<Marker>("Tests.Marker").Base<Component>();
        module.AddType<Restarter>("Tests.Restarter").Base<Component>();
        module.AddType<FailingAwake>("Tests.FailingAwake").Base<Component>();
        module.AddType<BadField>("Tests.BadField").Base<Component>();
        // Has no Component base on purpose: one case names it as a component and expects to be
        // refused.
        module.AddType<int>("Tests.Int");
        scope.WriteResource("scenes.json", List);
        scope.WriteResource("scenes/Launch.json", LaunchScene);
        scope.WriteResource("scenes/Game.json", GameScene);
    }
    void TearDown() override { reflection::Registry::ResetForTests(); }

    EngineTestScope scope;
    LogCapture log;
};

TEST_F(SceneManagerTest, FieldsAndReferencesReachTheComponentBeforeItsAwake) {
    SceneManager::LoadScene(0);
    EXPECT_EQ(records,
              std::vector<std::string>{
                  "reporter=Reporter (inactive), qaPoco=QAPoco (inactive) under Canvas, gameNotice=none, "
                  "title=启动, qaPoco has Marker=yes"});
    // The log must stay empty, so the null reference and the inactive targets count as ordinary
    // input.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SceneManagerTest, ALoadKeepsObjectsMarkedToSurviveAndDestroysTheRest) {
    auto kept = GameObject::Create("Kept");
    auto keptChild = GameObject::Create("KeptChild");
    keptChild->SetParent(kept);
    EngineObject::DontDestroyOnLoad(keptChild);  // keeps its top-level ancestor
    auto dropped = GameObject::Create("Dropped");
    // An object created outside a load belongs to the active scene, which is why the next load
    // destroys it.
    EXPECT_EQ(dropped->GetScene(), SceneManager::GetActiveScene());

    SceneManager::LoadScene(0);
    // A reference compares equal to null once its object is destroyed, so the test can ask without
    // touching the object.
    EXPECT_EQ(dropped, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(keptChild, nullptr);
    EXPECT_EQ(kept->GetScene(), DontDestroyOnLoadScene());
    Scene launch = SceneManager::GetActiveScene();
    EXPECT_EQ(launch.buildIndex, 0);
    EXPECT_EQ(launch.name, "scenes/Launch");
    auto launcher = GameObject::Find("GameLauncher");
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->GetScene(), DontDestroyOnLoadScene());  // its Awake kept it
    auto canvas = GameObject::Find("Canvas");
    EXPECT_EQ(canvas->GetScene(), launch);

    // Canvas stayed in the launch scene and goes with it; the launcher and Kept were moved to the
    // surviving scene and stay.
    SceneManager::LoadScene(1);
    EXPECT_EQ(canvas, nullptr);
    EXPECT_NE(launcher, nullptr);
    EXPECT_NE(kept, nullptr);
    EXPECT_NE(GameObject::Find("GameRoot"), nullptr);

    // The same scene again is a new load: a second launcher beside the first.
    SceneManager::LoadScene(0);
    Scene again = SceneManager::GetActiveScene();
    EXPECT_EQ(again.buildIndex, 0);
    // Scenes with the same build index still compare unequal when they come from different loads,
    // so the index alone does not identify a scene.
    EXPECT_NE(again, launch);
    EXPECT_NE(launcher, nullptr);
    EXPECT_NE(GameObject::Find("GameLauncher"), nullptr);
    // One record for each of the two launcher Awakes. The Game scene adds none, since its
    // Restarter writes only after a frame and no frame runs here.
    EXPECT_EQ(records.size(), 2u);
}

// Each case breaks the list, the index or the description, and expects a SceneLoadError while the
// old scene stays as it was.
TEST_F(SceneManagerTest, AnUnusableListOrDescriptionChangesNothing) {
    struct Case {
        const char* what;
        const char* list;  // nullptr: no list
        const char* broken;
        int index;
        // Only the start of the error text is compared. Cases that fail in the JSON parser stop at
        // "scene list: " or "scene scenes/Broken: ", so the parser's own wording can change
        // freely.
        const char* message;
    };
    const Case cases[] = {
        {"no list", nullptr, "", 0, "scene list: the packaged resource \"scenes\" is missing"},
        {"list not JSON", "[\"a\"", "", 0, "scene list: "},
        {"list of numbers", "[1, 2]", "", 0, "scene list: expected an array of scene resource names"},
        {"index past the end", List, "", 3, "no scene has the build index 3 (the scene list has 3)"},
        {"negative index", List, "", -1, "no scene has the build index -1"},
        {"scene missing", R"(["scenes/Nowhere"])", "", 0,
         "scene scenes/Nowhere: the packaged resource is missing"},
        {"not JSON", List, "{\"objects\": [", 2, "scene scenes/Broken: "},
        {"number out of range", List, R"({"objects": [{"name": "a", "active": 88E888}]})", 2,
         "scene scenes/Broken: "},
        {"list number out of range", "[1E999]", "", 0, "scene list: "},
        {"not an object", List, "[]", 2, "scene scenes/Broken: expected an object with \"objects\""},
        {"no objects", List, "{}", 2, "scene scenes/Broken: missing \"objects\""},
        {"unknown key", List, R"({"objects": [{"name": "a", "componets": []}]})", 2,
         "scene scenes/Broken: objects[0]: unknown key \"componets\""},
        {"no name", List, R"({"objects": [{"active": true}]})", 2,
         "scene scenes/Broken: objects[0]: \"name\" must be a string"},
        {"bad active", List, R"({"objects": [{"name": "a", "active": 1}]})", 2,
         "scene scenes/Broken: objects[0]: \"active\" must be true or false"},
        {"unknown type", List, R"({"objects": [{"name": "a", "children": [{"name": "b",
            "components": [{"type": "Tests.Missing"}]}]}]})",
         2,
         "scene scenes/Broken: objects[0].children[0].components[0]: no type \"Tests.Missing\" is "
         "registered"},
        {"type not a component", List,
         R"({"objects": [{"name": "a", "components": [{"type": "Tests.Int"}]}]})", 2,
         "scene scenes/Broken: objects[0].components[0]: the type \"Tests.Int\" is not registered as a "
         "Component"},
        {"duplicate id", List, R"({"objects": [{"name": "a", "id": "x"}, {"name": "b", "id": "x"}]})", 2,
         "scene scenes/Broken: objects[1]: the id \"x\" is used twice"},
        {"unknown reference", List, R"({"objects": [{"name": "a", "components": [{"type": "Tests.Marker",
            "fields": {"target": {"$ref": "nobody"}}}]}]})",
         2, "scene scenes/Broken: objects[0].components[0].fields.target: no object has the id \"nobody\""},
        {"malformed reference", List, R"({"objects": [{"name": "a", "components": [{"type": "Tests.Marker",
            "fields": {"target": {"$ref": "a", "extra": 1}}}]}]})",
         2,
         "scene scenes/Broken: objects[0].components[0].fields.target: a reference is {\"$ref\": \"<id>\"} "
         "alone"},
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // SetUp or the case before has left a list behind; without the removal, the case with a
        // null list would still find one.
        std::filesystem::remove(scope.Folder() / "resources" / "scenes.json");
        if (testCase.list)
            scope.WriteResource("scenes.json", testCase.list);
        scope.WriteResource("scenes/Broken.json", testCase.broken);
        // Stands for the content of the running scene. It must survive the failed load, so the
        // description has to be checked before the old objects are destroyed.
        auto existing = GameObject::Create("Existing");
        Scene before = SceneManager::GetActiveScene();
        try {
            SceneManager::LoadScene(testCase.index);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const SceneLoadError& error) {
            EXPECT_TRUE(std::string_view(error.what()).starts_with(testCase.message)) << error.what();
        }
        EXPECT_NE(existing, nullptr);
        EXPECT_EQ(SceneManager::GetActiveScene(), before);
        GameObject::Destroy(existing);
    }
}

TEST_F(SceneManagerTest, ErrorsOfComponentsAreLoggedAndTheLoadGoesOn) {
    // Object "a" has a component that throws in Awake, followed by a sound one; "b" has a field of
    // the wrong kind. The load must get past both.
    scope.WriteResource("scenes/Broken.json", R"({"objects": [
        {"name": "a", "components": [{"type": "Tests.FailingAwake"}, {"type": "Tests.Marker"}]},
        {"name": "b", "components": [{"type": "Tests.BadField", "fields": {"count": 3}}]}]})");
    SceneManager::LoadScene(2);
    // The errors come in the order of the objects: first the Awake of "a", then the field of "b".
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{"buildconfig unreadable",
                                        "scene field \"count\" is not a reference to an object"}));
    EXPECT_NE(GameObject::Find("a")->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(records, std::vector<std::string>{"BadField awake"});
}

TEST_F(SceneManagerTest, ATaskWhoseObjectALoadDestroysEndsAtItsNextAwait) {
    SceneManager::LoadScene(1);
    // Leaves only what happens once frames run.
    records.clear();
    // Gives the restart time to happen, and the task time to write its second line if it wrongly
    // lived on.
    Engine::AdvanceSeconds(0.5);
    // The launcher's line comes first because LoadScene runs the Awake of the new objects before
    // it returns to the task.
    EXPECT_EQ(records,
              (std::vector<std::string>{
                  "reporter=Reporter (inactive), qaPoco=QAPoco (inactive) under Canvas, gameNotice=none, "
                  "title=启动, qaPoco has Marker=yes",
                  "loaded from a destroyed object"}));
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 0);
    EXPECT_EQ(GameObject::Find("GameRoot"), nullptr);
}

}  // namespace

}  // namespace platform::engine
