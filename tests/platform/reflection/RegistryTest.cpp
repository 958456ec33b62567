/*
 * Drives the type registry from registration through lookup to construction, using small local
 * structs as the registered types. A case adds modules to the static Registry, registers C++ types
 * there under dotted text names, then checks what lookup returns and what objects built from a
 * found Type can be cast to. The registry is shared by the whole process, so the fixture empties
 * it before and after each case.
 */
#include "reflection/Registry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace platform::reflection {

namespace {

struct Behaviour {
    virtual ~Behaviour() = default;
    int behaviourMark = 1;
};
struct Named {
    virtual ~Named() = default;
    std::string label = "named";
};
// Two bases, so the second sits at an offset: casts must adjust the pointer.
struct Panel : Behaviour, Named {
    // Number of Panels alive: the default constructor adds one, the destructor takes one away.
    // Reading it shows whether a Panel held only through a base pointer is destroyed in full.
    static inline int live = 0;
    Panel() { ++live; }
    ~Panel() override { --live; }
};
// Cannot be instantiated because Run is pure. It also serves as a type that Panel does not derive
// from, for casts that must fail.
struct Abstract {
    virtual ~Abstract() = default;
    virtual void Run() = 0;
};
struct NeedsArgument {
    explicit NeedsArgument(int) {}
};
struct Throwing {
    Throwing() { throw std::runtime_error("constructor failed"); }
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { Registry::ResetForTests(); }
    void TearDown() override { Registry::ResetForTests(); }
};

// The split falls at the last dot: "Qel.UI.MessagePanel" gives the name "MessagePanel" and the
// namespace "Qel.UI". A name without a dot is all name and has an empty namespace.
TEST_F(RegistryTest, FindsTypesByExactFullNameAndSplitsTheNamespace) {
    auto& module = Registry::AddModule("Game.UI");
    module.AddType<Panel>("Qel.UI.MessagePanel");
    module.AddType<Behaviour>("EntryScene");

    const Type* panel = Registry::FindType("Qel.UI.MessagePanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Name(), "MessagePanel");
    EXPECT_EQ(panel->Namespace(), "Qel.UI");
    EXPECT_EQ(&panel->GetModule(), Registry::FindModule("Game.UI"));
    const Type* entry = module.FindType("EntryScene");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Name(), "EntryScene");
    EXPECT_EQ(entry->Namespace(), "");

    // Near misses: other letter case, a missing or shortened namespace, a trailing space, a
    // namespace that was never registered, and empty text. Each must give null, so a lookup has to
    // compare the whole string.
    for (const char* miss : {"qel.ui.messagepanel", "MessagePanel", "Qel.UI.MessagePanel ", "UI.MessagePanel",
                             "entryscene", "Hot.EntryScene", ""})
        EXPECT_EQ(Registry::FindType(miss), nullptr) << miss;
    EXPECT_EQ(Registry::FindModule("game.ui"), nullptr);
}

TEST_F(RegistryTest, LooksUpModulesInTheOrderTheyWereAdded) {
    auto& first = Registry::AddModule("HotUpdate");
    first.AddType<Panel>("EntryScene");
    // Adding a taken module name neither throws nor returns the existing module. `first` is still
    // used afterwards, so modules must keep their addresses when more are added.
    auto& second = Registry::AddModule("HotUpdate");  // the same code loaded again
    second.AddType<Panel>("EntryScene");
    second.AddType<Named>("Only.InSecond");

    EXPECT_EQ(Registry::Modules(), (std::vector<const Module*>{&first, &second}));
    EXPECT_EQ(Registry::FindModule("HotUpdate"), &first);
    // Both modules hold "EntryScene" and the earlier one wins. The later module answers only for
    // names the earlier one lacks.
    EXPECT_EQ(&Registry::FindType("EntryScene")->GetModule(), &first);
    EXPECT_EQ(&Registry::FindType("Only.InSecond")->GetModule(), &second);
}

TEST_F(RegistryTest, ConstructsAnObjectThatCarriesItsTypeAndCastsToKnownBases) {
    auto& module = Registry::AddModule("Game");
    module.AddType<Panel>("Qel.UI.MessagePanel").Base<Behaviour>().Base<Named>();
    const Type& type = *module.FindType("Qel.UI.MessagePanel");
    // The bases are listed in the order of the Base calls.
    EXPECT_EQ(type.BaseTypes(), (std::vector<std::type_index>{typeid(Behaviour), typeid(Named)}));
    EXPECT_TRUE(type.IsA<Panel>());
    EXPECT_TRUE(type.IsA<Named>());
    EXPECT_FALSE(type.IsA<Abstract>());

    Object object = type.Construct();
    EXPECT_EQ(Panel::live, 1);
    EXPECT_EQ(object.GetType(), &type);
    Panel* panel = object.As<Panel>();
    ASSERT_NE(panel, nullptr);
    // The compiler's own static_cast supplies the expected address, which differs from the start
    // of the Panel.
    ASSERT_EQ(object.As<Named>(), static_cast<Named*>(panel));
    EXPECT_EQ(object.As<Named>()->label, "named");
    EXPECT_EQ(object.As<Behaviour>()->behaviourMark, 1);
    EXPECT_EQ(object.As<Abstract>(), nullptr);

    // Shared as a base, destroyed as what it is.
    std::shared_ptr<Named> named = object.Share<Named>();
    // Drops the object's own hold. `named` still keeps the Panel alive, so the count stays at 1
    // until the reset below brings it to 0.
    object = Object();
    EXPECT_EQ(Panel::live, 1);
    named.reset();
    EXPECT_EQ(Panel::live, 0);
}

TEST_F(RegistryTest, BasesThatWereNotDeclaredAreNotKnown) {
    Registry::AddModule("Game").AddType<Panel>("Panel");
    Object object = Registry::FindType("Panel")->Construct();
    EXPECT_NE(object.As<Panel>(), nullptr);
    // Panel does derive from Behaviour in C++, but the registration made no Base<Behaviour>()
    // call, so the cast gives null.
    EXPECT_EQ(object.As<Behaviour>(), nullptr);
    EXPECT_EQ(Object().As<Panel>(), nullptr);
}

// Registering such types is allowed, and only Construct refuses them. A constructor that exists
// but throws is a different matter: its type counts as constructible and its own exception reaches
// the caller.
TEST_F(RegistryTest, TypesWithoutAConstructorWithoutArgumentsCannotBeConstructed) {
    auto& module = Registry::AddModule("Game");
    module.AddType<Abstract>("Abstract");
    module.AddType<NeedsArgument>("NeedsArgument");
    module.AddType<Throwing>("Throwing");
    for (const char* name : {"Abstract", "NeedsArgument"}) {
        const Type& type = *module.FindType(name);
        EXPECT_FALSE(type.IsConstructible()) << name;
        EXPECT_THROW(type.Construct(), ReflectionError) << name;
    }
    const Type& throwing = *module.FindType("Throwing");
    EXPECT_TRUE(throwing.IsConstructible());
    // ReflectionError is handled ahead of std::runtime_error so that a replaced error is reported
    // as such instead of being taken for the constructor's own.
    try {
        throwing.Construct();
        ADD_FAILURE() << "the constructor's error was swallowed";
    } catch (const ReflectionError&) {
        ADD_FAILURE() << "the constructor's error was replaced";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "constructor failed");
    }
}

TEST_F(RegistryTest, RejectsDuplicateTypesInAModuleAndEmptyNames) {
    auto& module = Registry::AddModule("Game");
    module.AddType<Panel>("Qel.UI.MessagePanel");
    // A different C++ type under a taken name is still a duplicate, since within a module the name
    // alone identifies a type.
    EXPECT_THROW(module.AddType<Named>("Qel.UI.MessagePanel"), ReflectionError);
    EXPECT_THROW(module.AddType<Named>(""), ReflectionError);
    EXPECT_THROW(Registry::AddModule(""), ReflectionError);
    // The first registration stands.
    EXPECT_EQ(module.Types().size(), 1u);
    EXPECT_TRUE(module.FindType("Qel.UI.MessagePanel")->IsA<Panel>());
    // The same full name in another module is another type.
    EXPECT_NO_THROW(Registry::AddModule("Other").AddType<Named>("Qel.UI.MessagePanel"));
}

TEST_F(RegistryTest, ResetForgetsEveryModule) {
    Registry::AddModule("Game").AddType<Panel>("Panel");
    Registry::ResetForTests();
    EXPECT_TRUE(Registry::Modules().empty());
    EXPECT_EQ(Registry::FindType("Panel"), nullptr);
    EXPECT_EQ(Registry::FindModule("Game"), nullptr);
}

}  // namespace

}  // namespace platform::reflection
