#include "engine/SceneDescription.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "engine/GameObject.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"

namespace platform::engine {

namespace {

class Marker : public Component {};

// `count` objects, each the only child of the one before; the innermost has an
// empty list of children. Nests 2 + 2 * count levels.
std::string NestedChildren(int count) {
    std::string text = R"({"objects": )";
    for (int i = 0; i < count; ++i)
        text += R"([{"name": "o", "children": )";
    text += "[]";
    for (int i = 0; i < count; ++i)
        text += "}]";
    return text + "}";
}

// One component whose field holds `count` nested arrays. Nests 6 + count levels.
std::string NestedFieldValue(int count) {
    return R"({"objects": [{"name": "o", "components": [{"type": "Tests.Marker", "fields": {"v": )" +
           std::string(count, '[') + std::string(count, ']') + "}}]}]}";
}

struct NestingCase {
    std::string name;
    std::function<std::string()> text;
    bool accepted;
};

void PrintTo(const NestingCase& nesting, std::ostream* out) {
    *out << nesting.name;
}

class SceneDescriptionNestingTest : public ::testing::TestWithParam<NestingCase> {
protected:
    void SetUp() override {
        reflection::Registry::ResetForTests();
        reflection::Registry::AddModule("Tests").AddType<Marker>("Tests.Marker").Base<Component>();
    }
    void TearDown() override { reflection::Registry::ResetForTests(); }

    EngineTestScope scope;
};

// Deeper descriptions are refused while they are read, before anything walks
// them: 20,000 levels of children used to overflow the stack.
TEST_P(SceneDescriptionNestingTest, DescriptionsNestAtMost128Levels) {
    const auto& nesting = GetParam();
    auto text = nesting.text();
    if (!nesting.accepted) {
        try {
            SceneDescription::Parse(text, "scene deep");
            FAIL() << "parsed";
        } catch (const SceneLoadError& error) {
            EXPECT_STREQ(error.what(), "scene deep: nested deeper than 128 levels");
        }
        return;
    }
    auto roots = SceneDescription::Parse(text, "scene deep").Instantiate();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->GetName(), "o");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneDescriptionNestingTest,
    ::testing::Values(NestingCase{"Children128Levels", [] { return NestedChildren(63); }, true},
                      NestingCase{"Children130Levels", [] { return NestedChildren(64); }, false},
                      NestingCase{"Children20000Levels", [] { return NestedChildren(9'999); }, false},
                      NestingCase{"FieldValue128Levels", [] { return NestedFieldValue(122); }, true},
                      NestingCase{"FieldValue129Levels", [] { return NestedFieldValue(123); }, false},
                      NestingCase{"UnclosedArrays", [] { return std::string(100'000, '['); }, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace

}  // namespace platform::engine
