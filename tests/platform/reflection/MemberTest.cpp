/*
 * Tests how registered C++ members are found and called through the reflection registry. Each test
 * starts with a freshly filled registry, looks up a type, then a property or method by name, and
 * invokes it with type-erased arguments. The registry and Service::current are static state, so
 * both are cleared after each test.
 */
#include "reflection/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform::reflection {

namespace {

struct Base {
    virtual ~Base() = default;
    int Twice(int value) const { return value * 2; }
};
struct Service : Base {
    // Backs the static property under test; null until a test assigns it.
    static inline std::shared_ptr<Service> current;
    static std::shared_ptr<Service> Current() { return current; }
    static int Sum(int a, int b) { return a + b; }

    void Remember(std::string text, std::function<void(int)> callback) {
        remembered = std::move(text);
        // The check lets a null function through, which the test of empty arguments relies on.
        if (callback)
            callback(7);
    }
    void Fail() { throw std::runtime_error("method failed"); }
    int Overload(int value) { return value; }
    int Overload(std::string text) { return static_cast<int>(text.size()); }

    std::string remembered;
};
struct Other {};

class MemberTest : public ::testing::Test {
protected:
    void SetUp() override {
        Registry::ResetForTests();
        auto& module = Registry::AddModule("Game");
        // Twice is declared in Base but registered on Service, so invoking it has to treat a
        // Service target as a Base. The casts pick one signature each, since the bare name
        // Overload is ambiguous.
        module.AddType<Service>("Game.Service")
            .Base<Base>()
            .StaticProperty("Current", &Service::Current)
            .StaticMethod("Sum", &Service::Sum)
            .Method("Twice", &Base::Twice)
            .Method("Remember", &Service::Remember)
            .Method("Fail", &Service::Fail)
            .Method("Overload", static_cast<int (Service::*)(int)>(&Service::Overload))
            .Method("Overload", static_cast<int (Service::*)(std::string)>(&Service::Overload));
        module.AddType<Other>("Game.Other");
        service = Registry::FindType("Game.Service");
    }
    void TearDown() override {
        Service::current.reset();
        Registry::ResetForTests();
    }

    // Looked up again in each SetUp, because a pointer from before a registry reset must not be
    // reused.
    const Type* service = nullptr;
};

TEST_F(MemberTest, StaticPropertyGivesTheObjectOrNothing) {
    const StaticProperty* current = service->FindStaticProperty("Current");
    ASSERT_NE(current, nullptr);
    // A null shared_ptr comes back as an empty Object, not as an error.
    EXPECT_FALSE(current->GetValue());
    Service::current = std::make_shared<Service>();
    Object value = current->GetValue();
    // Equal addresses show that the Object refers to the same instance and not to a copy.
    EXPECT_EQ(value.As<Service>(), Service::current.get());
    EXPECT_EQ(service->FindStaticProperty("current"), nullptr);
    EXPECT_EQ(Registry::FindType("Game.Other")->FindStaticProperty("Current"), nullptr);
}

TEST_F(MemberTest, MethodsAreFoundByNameAndBinding) {
    // The second argument selects static methods when true and instance methods when false; a name
    // registered with the other binding is not found.
    EXPECT_NE(service->FindMethod("Sum", true), nullptr);
    EXPECT_EQ(service->FindMethod("Sum", false), nullptr);
    EXPECT_NE(service->FindMethod("Twice", false), nullptr);
    EXPECT_EQ(service->FindMethod("Twice", true), nullptr);
    EXPECT_EQ(service->FindMethod("twice", false), nullptr);
    EXPECT_EQ(service->FindMethods("Overload", false).size(), 2u);
    // Looking up a single method refuses to choose between two overloads and throws.
    EXPECT_THROW(service->FindMethod("Overload", false), ReflectionError);
}

TEST_F(MemberTest, InvokesWithTypeErasedArgumentsAndResults) {
    // Static methods take an empty target. The any_cast needs the result to hold exactly an int,
    // here 2 + 3 = 5.
    EXPECT_EQ(std::any_cast<int>(service->FindMethod("Sum", true)->Invoke({}, {2, 3})), 5);

    Object target = service->Construct();
    EXPECT_EQ(std::any_cast<int>(service->FindMethod("Twice", false)->Invoke(target, {21})), 42);

    int called = 0;
    std::any result =
        service->FindMethod("Remember", false)
            ->Invoke(target, {std::string("kept"), std::function<void(int)>([&](int v) { called = v; })});
    // A void method yields an empty std::any.
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(target.As<Service>()->remembered, "kept");
    EXPECT_EQ(called, 7);
    // An empty argument passes as a null function.
    service->FindMethod("Remember", false)->Invoke(target, {std::string("again"), std::any()});
    EXPECT_EQ(target.As<Service>()->remembered, "again");
}

TEST_F(MemberTest, ArgumentsThatDoNotFitAndWrongTargetsAreRejected) {
    const Method* sum = service->FindMethod("Sum", true);
    const Method* twice = service->FindMethod("Twice", false);
    Object target = service->Construct();
    struct Case {
        const char* what;
        const Method* method;
        Object target;
        Arguments args;
    };
    // Sum takes two ints, so one or three arguments fail, as does a string in place of an int. An
    // empty std::any, accepted above for a function parameter, is refused for an int.
    const Case cases[] = {
        {"too few", sum, {}, {1}},
        {"too many", sum, {}, {1, 2, 3}},
        {"wrong type", sum, {}, {1, std::string("2")}},
        {"no value for an int", sum, {}, {1, std::any()}},
        {"no target", twice, {}, {1}},
        {"target of another type", twice, Registry::FindType("Game.Other")->Construct(), {1}},
    };
    // The label is printed on failure to tell which case did not throw.
    for (const auto& c : cases)
        EXPECT_THROW(c.method->Invoke(c.target, c.args), ReflectionError) << c.what;
}

TEST_F(MemberTest, ErrorsOfTheMethodPassThroughUnchanged) {
    try {
        service->FindMethod("Fail", false)->Invoke(service->Construct(), {});
        ADD_FAILURE() << "no error";
    } catch (const ReflectionError&) {
        // This handler stands first so that a ReflectionError is reported as a replacement even if
        // it is also a std::runtime_error.
        ADD_FAILURE() << "the error was replaced";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "method failed");
    }
}

TEST_F(MemberTest, FactoryReplacesConstruction) {
    auto& module = Registry::AddModule("Made");
    int made = 0;
    // The lambda captures a local by reference, so nothing may construct this type after the test
    // body ends.
    module.AddType<Service>("Made.Service").Factory([&] {
        ++made;
        auto object = std::make_shared<Service>();
        object->remembered = "factory";
        return object;
    });
    Object object = module.FindType("Made.Service")->Construct();
    // Exactly one call shows that Construct ran the factory once and that registering the type did
    // not run it.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(object.As<Service>()->remembered, "factory");
}

}  // namespace

}  // namespace platform::reflection
