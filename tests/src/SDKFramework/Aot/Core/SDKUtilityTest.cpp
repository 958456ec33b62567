#include "SDKFramework/Aot/Core/SDKUtility.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "reflection/Registry.h"
#include "support/LogCapture.h"

namespace Tests {

using JsonValue = Brul::SDKFramework::SDKUtility::Json::Value;

// Members declared out of alphabetical order.
struct Record {
    std::string name;
    std::optional<std::string> note;
    int count = 0;
};

void to_json(JsonValue& json, const Record& record) {
    json = {{"name", record.name}, {"note", nullptr}, {"count", record.count}};
    if (record.note)
        json["note"] = *record.note;
}
void from_json(const JsonValue& json, Record& record) {
    json.at("name").get_to(record.name);
    json.at("count").get_to(record.count);
}

// Not valid UTF-8: the writer rejects it.
struct Unwritable {};
void to_json(JsonValue& json, const Unwritable&) {
    json = {{"text", std::string("\xff\xfe")}};
}

// A chain of objects, written with the one it leads to.
struct Node {
    int value = 0;
    std::shared_ptr<Node> next;
};
void to_json(JsonValue& json, const Node& node) {
    json = {{"value", node.value}, {"next", nullptr}};
    if (node.next)
        json["next"] = *node.next;
}

struct Service {
    virtual ~Service() = default;
    static inline std::shared_ptr<Service> current;
    static std::shared_ptr<Service> Current() { return current; }
    void Notify(int value) { notified += value; }
    void Fail() { throw std::runtime_error("notify failed"); }
    void Overload(int) {}
    void Overload(std::string) {}
    int notified = 0;
};
struct Derived : Service {};
struct Unrelated {
    virtual ~Unrelated() = default;
};
struct NoDefault {
    explicit NoDefault(int) {}
};

}  // namespace Tests

namespace Brul::SDKFramework {

namespace {

using platform::engine::LogCapture;
using platform::engine::LogLevel;
using platform::reflection::Registry;

TEST(SDKUtilityJsonTest, WritesCompactJsonWithOrWithoutNulls) {
    Tests::Record record{"a", std::nullopt, 2};
    EXPECT_EQ(SDKUtility::Json::ToJson(nullptr, false), "null");
    EXPECT_EQ(SDKUtility::Json::ToJson(record, true), R"({"name":"a","count":2})");
    EXPECT_EQ(SDKUtility::Json::ToJson(record, false), R"({"name":"a","note":null,"count":2})");
    EXPECT_EQ(SDKUtility::Json::Serialize(record), R"({"name":"a","note":null,"count":2})");
}

// A chain of `length` nodes; the last leads back to the first when `closed`.
std::shared_ptr<Tests::Node> Chain(int length, bool closed) {
    auto first = std::make_shared<Tests::Node>();
    auto last = first;
    for (int i = 1; i < length; ++i) {
        last->next = std::make_shared<Tests::Node>();
        last = last->next;
        last->value = i;
    }
    if (closed)
        last->next = first;
    return first;
}

TEST(SDKUtilityJsonTest, SelfReferringAndTooDeepObjectsGiveEmptyTextAndTheErrorLine) {
    struct Case {
        const char* name;
        int length;
        bool closed;
        const char* error;
    };
    const Case cases[] = {
        {"itself", 1, true, "[SDKUtility.Json] ToJson failed: std::invalid_argument: the object refers back"},
        {"a ring of three", 3, true, "[SDKUtility.Json] ToJson failed: std::invalid_argument: "},
        {"a chain too deep", 1000, false, "[SDKUtility.Json] ToJson failed: std::length_error: "},
    };
    for (const auto& c : cases) {
        LogCapture log;
        auto chain = Chain(c.length, c.closed);
        EXPECT_EQ(SDKUtility::Json::ToJson(*chain, true), "") << c.name;
        auto errors = log.Texts(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_TRUE(errors[0].starts_with(c.error)) << c.name << ": " << errors[0];
        // Break the ring so that the nodes are freed.
        chain->next.reset();
    }
    // A chain within the limit, written again after the failures.
    EXPECT_EQ(SDKUtility::Json::ToJson(*Chain(2, false), false),
              R"({"value":0,"next":{"value":1,"next":null}})");
    EXPECT_TRUE(SDKUtility::Json::ToJson(*Chain(200, false), false)
                    .ends_with(R"({"value":199,"next":null})" + std::string(199, '}')));
}

TEST(SDKUtilityJsonTest, WriteFailuresGiveEmptyTextAndTheErrorLine) {
    LogCapture log;
    EXPECT_EQ(SDKUtility::Json::ToJson(Tests::Unwritable{}, false), "");
    auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("[SDKUtility.Json] ToJson failed: nlohmann::")) << errors[0];
}

TEST(SDKUtilityJsonTest, ReadsOrGivesTheDefaultWithoutLettingAnErrorEscape) {
    LogCapture log;
    EXPECT_EQ(SDKUtility::Json::ToObject<int>(""), 0);
    EXPECT_EQ(SDKUtility::Json::ToObject<std::string>(""), "");
    EXPECT_TRUE(log.Lines().empty());

    auto record = SDKUtility::Json::DeSerialize<Tests::Record>(R"({"name":"b","count":3})");
    EXPECT_EQ(record.name, "b");
    EXPECT_EQ(record.count, 3);

    EXPECT_EQ(SDKUtility::Json::ToObject<int>("not json"), 0);
    EXPECT_EQ(SDKUtility::Json::DeSerialize<Tests::Record>(R"({"name":1})").name, "");
    auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].starts_with("[SDKUtility.Json] ToObject<int> failed: nlohmann::")) << errors[0];
    EXPECT_TRUE(errors[1].starts_with("[SDKUtility.Json] ToObject<Record> failed: ")) << errors[1];
}

TEST(SDKUtilityJsonTest, ReadsATypeNamedAtRunTimeThroughItsRegisteredReader) {
    Registry::ResetForTests();
    auto& module = Registry::AddModule("Tests.Json");
    const auto& readable = module.AddType<Tests::Record>("Tests.Record")
                               .JsonReader(SDKUtility::Json::JsonReaderOf<Tests::Record>())
                               .GetType();
    const auto& unreadable = module.AddType<Tests::Unrelated>("Tests.Unrelated").GetType();
    LogCapture log;

    auto object = SDKUtility::Json::ToObject(&readable, R"({"name":"c","count":4})");
    ASSERT_TRUE(object.As<Tests::Record>());
    EXPECT_EQ(object.As<Tests::Record>()->name, "c");
    EXPECT_EQ(object.As<Tests::Record>()->count, 4);

    EXPECT_FALSE(SDKUtility::Json::ToObject(&readable, ""));
    EXPECT_FALSE(SDKUtility::Json::ToObject(nullptr, R"({"name":"c","count":4})"));
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_FALSE(SDKUtility::Json::ToObject(&readable, "not json"));
    EXPECT_FALSE(SDKUtility::Json::ToObject(&unreadable, "{}"));
    auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].starts_with("[SDKUtility.Json] ToObject(Record) failed: nlohmann::")) << errors[0];
    EXPECT_TRUE(errors[1].starts_with("[SDKUtility.Json] ToObject(Unrelated) failed: ")) << errors[1];
    Registry::ResetForTests();
}

class SDKUtilityReflectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Registry::ResetForTests();
        SDKUtility::Reflection::ResetForTests();
        Registry::AddModule("BrulSDK.Aot.Core").AddType<Tests::Service>("Tests.CoreService");
        auto& module = Registry::AddModule("Tests.Module");
        module.AddType<Tests::Derived>("Tests.Derived").Base<Tests::Service>();
        module.AddType<Tests::Unrelated>("Tests.Unrelated");
        module.AddType<Tests::NoDefault>("Tests.NoDefault");
        module.AddType<Tests::Service>("Tests.Service")
            .StaticProperty("Current", &Tests::Service::Current)
            .Method("Notify", &Tests::Service::Notify)
            .Method("Fail", &Tests::Service::Fail)
            .Method("Overload", static_cast<void (Tests::Service::*)(int)>(&Tests::Service::Overload))
            .Method("Overload",
                    static_cast<void (Tests::Service::*)(std::string)>(&Tests::Service::Overload));
        Tests::Service::current = std::make_shared<Tests::Service>();
    }
    void TearDown() override {
        Tests::Service::current.reset();
        SDKUtility::Reflection::ResetForTests();
        Registry::ResetForTests();
    }

    LogCapture log;
};

TEST_F(SDKUtilityReflectionTest, CreatesAnObjectOfTheRequestedKind) {
    auto created = SDKUtility::Reflection::CreateInstance<Tests::Service>("Tests.Module", "Tests.Derived");
    ASSERT_NE(created, nullptr);
    EXPECT_NE(dynamic_cast<Tests::Derived*>(created.get()), nullptr);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{
                               "[SDKUtility.Reflection] CreateInstance resolve type success Tests.Derived"});
}

TEST_F(SDKUtilityReflectionTest, MissesWarnOnlyWithAnAssemblyNameAndAreNotCached) {
    EXPECT_EQ(SDKUtility::Reflection::CreateInstance<Tests::Service>("", "Tests.Missing"), nullptr);
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"[SDKUtility.Reflection] CreateInstance resolve type null "});
    log.Clear();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(SDKUtility::Reflection::CreateInstance<Tests::Service>("BrulSDK.Aot.iOS", "Tests.Missing"),
                  nullptr);
    const auto warning = platform::engine::LogLine{
        LogLevel::Warning,
        "[SDKUtility.Reflection] Type Tests.Missing not found in assembly BrulSDK.Aot.iOS"};
    const auto info = platform::engine::LogLine{LogLevel::Info,
                                                "[SDKUtility.Reflection] CreateInstance resolve type null "};
    EXPECT_EQ(log.Lines(), (std::vector<platform::engine::LogLine>{warning, info, warning, info}));
    log.Clear();
    EXPECT_EQ(SDKUtility::Reflection::CreateInstance<Tests::Service>("", ""), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SDKUtilityReflectionTest, FoundTypesComeFromTheCacheEvenAfterTheirModuleMoves) {
    auto first = SDKUtility::Reflection::CreateInstance<Tests::Service>("Tests.Module", "Tests.Derived");
    // A module added later with the same name and class changes nothing.
    Registry::AddModule("Tests.Module").AddType<Tests::Unrelated>("Tests.Derived");
    auto second = SDKUtility::Reflection::CreateInstance<Tests::Service>("Tests.Module", "Tests.Derived");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(log.Texts().size(), 2u);
}

TEST_F(SDKUtilityReflectionTest, TheCoreModuleAnswersForAnyAssemblyName) {
    auto created = SDKUtility::Reflection::CreateInstance<Tests::Service>("Some.Other", "Tests.CoreService");
    EXPECT_NE(created, nullptr);
    EXPECT_TRUE(log.Texts(LogLevel::Warning).empty());
}

TEST_F(SDKUtilityReflectionTest, WrongKindsAndMissingConstructorsGiveNull) {
    EXPECT_EQ(SDKUtility::Reflection::CreateInstance<Tests::Service>("Tests.Module", "Tests.Unrelated"),
              nullptr);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
    EXPECT_EQ(SDKUtility::Reflection::CreateInstance<Tests::Service>("Tests.Module", "Tests.NoDefault"),
              nullptr);
    auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with(
        "[SDKUtility.Reflection] Activator failed for NoDefault: platform::reflection::ReflectionError: "))
        << errors[0];
}

TEST_F(SDKUtilityReflectionTest, InvokesTheMethodOnTheStaticPropertysValue) {
    EXPECT_TRUE(SDKUtility::Reflection::InvokeStaticPropertyInstanceMethod("", "Tests.Service", "Current",
                                                                           "Notify", {4}));
    EXPECT_EQ(Tests::Service::current->notified, 4);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SDKUtilityReflectionTest, InvokeFailsQuietlyForMissingPartsAndLogsErrors) {
    struct Case {
        const char* className;
        const char* property;
        const char* method;
        platform::reflection::Arguments args;
        const char* error;  // nullptr: no line
    };
    const Case cases[] = {
        {"", "Current", "Notify", {1}, nullptr},
        {"Tests.Service", "", "Notify", {1}, nullptr},
        {"Tests.Service", "Current", "", {1}, nullptr},
        {"Tests.Missing", "Current", "Notify", {1}, nullptr},
        {"Tests.Service", "Missing", "Notify", {1}, nullptr},
        {"Tests.Service", "Current", "Missing", {1}, nullptr},
        {"Tests.Derived", "Current", "Notify", {1}, nullptr},  // base's static property is not searched
        {"Tests.Service",
         "Current",
         "Overload",
         {1},
         "[SDKUtility.Reflection] Failed to invoke Tests.Service.Overload: "},
        {"Tests.Service",
         "Current",
         "Notify",
         {std::string("1")},
         "[SDKUtility.Reflection] Failed to invoke Tests.Service.Notify: "},
        {"Tests.Service",
         "Current",
         "Fail",
         {},
         "[SDKUtility.Reflection] Failed to invoke Tests.Service.Fail: std::runtime_error: notify failed"},
    };
    for (const auto& c : cases) {
        log.Clear();
        EXPECT_FALSE(SDKUtility::Reflection::InvokeStaticPropertyInstanceMethod("", c.className, c.property,
                                                                                c.method, c.args))
            << c.className << " " << c.property << " " << c.method;
        auto errors = log.Texts(LogLevel::Error);
        if (!c.error) {
            EXPECT_TRUE(log.Lines().empty()) << c.method;
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.method;
            EXPECT_TRUE(errors[0].starts_with(c.error)) << errors[0];
        }
    }
    Tests::Service::current.reset();
    log.Clear();
    EXPECT_FALSE(SDKUtility::Reflection::InvokeStaticPropertyInstanceMethod("", "Tests.Service", "Current",
                                                                            "Notify", {1}));
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace

}  // namespace Brul::SDKFramework
