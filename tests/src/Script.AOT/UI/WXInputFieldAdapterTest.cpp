/*
 * Exercises the bridge that finds an input field adapter by name through reflection, hands it an
 * action for showing the keyboard, and remembers which field and adapter are in use. The tests
 * register a substitute adapter in several shapes, complete or with a method missing, static where
 * it should not be, or failing, and compare the log and the kept state with what each shape should
 * lead to. The bridge, the substitute's records and the type registry all hold static state, so
 * SetUp clears them and loops over shapes call it again by hand.
 */
#include "Script.AOT/UI/WXInputFieldAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/UiTypes.h"
#include "reflection/ReflectionError.h"
#include "reflection/Registry.h"
#include "reflection/TypeBuilder.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

using platform::engine::Component;
using platform::engine::EngineTestScope;
using platform::engine::GameObject;
using platform::engine::InputField;
using platform::engine::LogCapture;
using platform::engine::LogLevel;
using platform::engine::LogLine;
using platform::engine::Ref;
namespace reflection = platform::reflection;

// Stand-ins for the hot-update code's adapter: what its static Register got.
struct AdapterCalls {
    // Static because the adapter's Register is itself static and has no object to record into.
    // SetUp resets these values.
    static inline int registerCalls = 0;
    static inline WXInputFieldAdapter::ShowKeyboardAction showKeyboard;
    static inline bool secondArgumentAbsent = false;
};

class Adapter : public Component {
public:
    void NotifyInput(std::string) {}
    void NotifyDone() {}
    static void Register(WXInputFieldAdapter::ShowKeyboardAction show, std::shared_ptr<void> second) {
        ++AdapterCalls::registerCalls;
        AdapterCalls::showKeyboard = std::move(show);
        // Records whether the second argument arrived as null, which is what the bridge is
        // expected to pass.
        AdapterCalls::secondArgumentAbsent = second == nullptr;
    }
    // Takes one parameter while the bridge passes two arguments, so it is found by name but the
    // call itself must fail.
    static void RegisterOne(WXInputFieldAdapter::ShowKeyboardAction) { ++AdapterCalls::registerCalls; }
    static void RegisterFailing(WXInputFieldAdapter::ShowKeyboardAction, std::shared_ptr<void>) {
        throw std::runtime_error("adapter refused");
    }
    // Registered under the name NotifyDone to show that a static method does not count as the
    // instance method the bridge needs.
    static void NotifyDoneStatic() {}
};

// Reaches the bridge's keyboard functions and remembered state for the tests. It stands in the
// global namespace beside the bridge, not in the unnamed one, where it would be a different type.
class WXInputFieldAdapterTestAccess {
public:
    static void ShowKeyboard(Ref<InputField> field) { WXInputFieldAdapter::ShowKeyboard(field); }
    static void HideKeyboard() { WXInputFieldAdapter::HideKeyboard(); }
    static Ref<Component> CurrentAdapter() { return WXInputFieldAdapter::_currentAdapter; }
    static Ref<InputField> CurrentInputField() { return WXInputFieldAdapter::_currentInputField; }
    // True only when both notification methods are held; with one missing, the bridge could not
    // report both input and its end.
    static bool HandlesKept() {
        return WXInputFieldAdapter::_notifyInputMethod && WXInputFieldAdapter::_notifyDoneMethod;
    }
};

namespace {

using Access = WXInputFieldAdapterTestAccess;

// The ways the adapter can be registered. The two shapes with a faulty NotifyDone also lack
// Register, so the error they give shows that NotifyDone is looked up first.
enum class Shape {
    Complete,
    NoNotifyDone,
    StaticNotifyDone,
    NoStaticRegister,
    RegisterOfOneParameter,
    FailingRegister
};

class WXInputFieldAdapterTest : public ::testing::Test {
protected:
    // Also called from inside loops, where it removes the modules added by the previous pass
    // before LoadAdapter adds them again.
    void SetUp() override {
        reflection::Registry::ResetForTests();
        WXInputFieldAdapter::ResetForTests();
        AdapterCalls::registerCalls = 0;
        AdapterCalls::showKeyboard = nullptr;
        AdapterCalls::secondArgumentAbsent = false;
        platform::engine::RegisterUiTypes(reflection::Registry::AddModule("Engine"));
    }
    void TearDown() override {
        WXInputFieldAdapter::ResetForTests();
        reflection::Registry::ResetForTests();
    }

    // A module "HotUpdate" (after an unrelated one) holding the adapter in the given shape.
    static void LoadAdapter(Shape shape) {
        // A near miss that is registered first: its name carries a Qel prefix, so a search that
        // ignored the prefix would stop at the wrong module.
        reflection::Registry::AddModule("Other").AddType<Component>("Qel.Qel_InputFieldAdapter");
        auto type = reflection::Registry::AddModule("HotUpdate").AddType<Adapter>("Qel_InputFieldAdapter");
        type.Base<Component>().Method("NotifyInput", &Adapter::NotifyInput);
        if (shape == Shape::StaticNotifyDone)
            type.StaticMethod("NotifyDone", &Adapter::NotifyDoneStatic);
        else if (shape != Shape::NoNotifyDone)
            type.Method("NotifyDone", &Adapter::NotifyDone);
        // The name Register exists here but as an instance method, so a lookup by name alone would
        // wrongly accept it. NotifyDone merely serves as a body.
        if (shape == Shape::NoStaticRegister)
            type.Method("Register", &Adapter::NotifyDone);
        if (shape == Shape::Complete)
            type.StaticMethod("Register", &Adapter::Register);
        if (shape == Shape::RegisterOfOneParameter)
            type.StaticMethod("Register", &Adapter::RegisterOne);
        if (shape == Shape::FailingRegister)
            type.StaticMethod("Register", &Adapter::RegisterFailing);
    }

    EngineTestScope _scope;
    LogCapture _log;
};

const std::string Start = "[WXInputFieldAdapter] Register 开始";
const std::string Found = "[WXInputFieldAdapter] 在程序集 HotUpdate 中找到 Qel_InputFieldAdapter";

TEST_F(WXInputFieldAdapterTest, WithoutAnAdapterTypeOnlyTheSearchIsLogged) {
    // Only the engine's own module is registered at this point, so the search comes up empty and
    // must end with an error in the log, not an exception.
    WXInputFieldAdapter::Register();
    EXPECT_EQ(
        _log.Lines(),
        (std::vector<LogLine>{{LogLevel::Info, Start},
                              {LogLevel::Error, "[WXInputFieldAdapter] 找不到 Qel_InputFieldAdapter 类型"}}));
}

TEST_F(WXInputFieldAdapterTest, EachMissingMethodStopsBeforeTheAdapterIsCalled) {
    struct Case {
        Shape shape;
        std::string error;
    };
    for (const Case& c : {Case{Shape::NoNotifyDone, "[WXInputFieldAdapter] 找不到 NotifyDone 方法"},
                          Case{Shape::StaticNotifyDone, "[WXInputFieldAdapter] 找不到 NotifyDone 方法"},
                          Case{Shape::NoStaticRegister, "[WXInputFieldAdapter] 找不到 Register 静态方法"}}) {
        // Clears the registry and the bridge for this pass; the log is a separate object and has
        // to be cleared by itself.
        SetUp();
        _log.Clear();
        LoadAdapter(c.shape);
        WXInputFieldAdapter::Register();
        // Compares the whole log in order: the type is found, then the missing method is reported,
        // and nothing follows.
        EXPECT_EQ(_log.Lines(),
                  (std::vector<LogLine>{
                      {LogLevel::Info, Start}, {LogLevel::Info, Found}, {LogLevel::Error, c.error}}))
            << c.error;
        EXPECT_EQ(AdapterCalls::registerCalls, 0);
        // Even where NotifyInput was found, no usable pair of methods may be left behind.
        EXPECT_FALSE(Access::HandlesKept());
    }
}

TEST_F(WXInputFieldAdapterTest, ACompleteAdapterReceivesTheActionAndNoSecondArgument) {
    LoadAdapter(Shape::Complete);
    WXInputFieldAdapter::Register();
    EXPECT_EQ(_log.Texts(), (std::vector<std::string>{Start, Found, "[WXInputFieldAdapter] Register 完成"}));
    EXPECT_EQ(AdapterCalls::registerCalls, 1);
    EXPECT_TRUE(AdapterCalls::secondArgumentAbsent);
    EXPECT_TRUE(AdapterCalls::showKeyboard);
    EXPECT_TRUE(Access::HandlesKept());
}

TEST_F(WXInputFieldAdapterTest, AnAdapterRegisterOfAnotherShapeOrThatFailsReachesTheCaller) {
    for (Shape shape : {Shape::RegisterOfOneParameter, Shape::FailingRegister}) {
        SetUp();
        _log.Clear();
        LoadAdapter(shape);
        // The two shapes may raise different exception types, so any type is accepted; what counts
        // is that the failure reaches the caller.
        EXPECT_ANY_THROW(WXInputFieldAdapter::Register());
        EXPECT_FALSE(_log.Contains("[WXInputFieldAdapter] Register 完成"));
        // After a failed registration the bridge must not look ready for use.
        EXPECT_FALSE(Access::HandlesKept());
    }
}

TEST_F(WXInputFieldAdapterTest, TheActionRecordsTheFieldAndTheAdapterOnItsObject) {
    LoadAdapter(Shape::Complete);
    WXInputFieldAdapter::Register();
    const auto& adapterType =
        *reflection::Registry::FindModule("HotUpdate")->FindType("Qel_InputFieldAdapter");

    auto withAdapter = GameObject::Create("NameField");
    Ref<InputField> field = withAdapter->AddComponent<InputField>();
    // The adapter is added through its registered type, the same type the bridge found by name.
    Ref<Component> adapter = withAdapter->AddComponent(adapterType);
    auto plain = GameObject::Create("PlainField");
    Ref<InputField> plainField = plain->AddComponent<InputField>();

    _log.Clear();
    // Calls the action as the adapter would, through the copy it was given during Register.
    AdapterCalls::showKeyboard(field);
    EXPECT_EQ(_log.Lines(), (std::vector<LogLine>{
                                {LogLevel::Info, "[WXInputFieldAdapter] ShowKeyboard, inputField=NameField"},
                                {LogLevel::Info, "[WXInputFieldAdapter] _currentAdapter=found"},
                                {LogLevel::Warning, "[WXInputFieldAdapter] 平台未定义，键盘接口未调用"}}));
    EXPECT_EQ(Access::CurrentAdapter(), adapter);
    EXPECT_EQ(Access::CurrentInputField(), field);

    _log.Clear();
    AdapterCalls::showKeyboard(plainField);
    EXPECT_EQ(_log.Texts()[1], "[WXInputFieldAdapter] _currentAdapter=null");
    // The adapter of the previous field must not linger when the new field's object has none.
    EXPECT_EQ(Access::CurrentAdapter(), nullptr);
    EXPECT_EQ(Access::CurrentInputField(), plainField);

    _log.Clear();
    // A null field is accepted: its name is logged as empty, and both remembered references end up
    // null.
    AdapterCalls::showKeyboard(nullptr);
    EXPECT_EQ(_log.Texts(), (std::vector<std::string>{"[WXInputFieldAdapter] ShowKeyboard, inputField=",
                                                      "[WXInputFieldAdapter] _currentAdapter=null",
                                                      "[WXInputFieldAdapter] 平台未定义，键盘接口未调用"}));
    EXPECT_EQ(Access::CurrentInputField(), nullptr);

    // Fills both references again, since the null call above had cleared them and HideKeyboard
    // would otherwise have nothing to clear.
    Access::ShowKeyboard(field);
    Access::HideKeyboard();
    EXPECT_EQ(Access::CurrentAdapter(), nullptr);
    EXPECT_EQ(Access::CurrentInputField(), nullptr);
}

}  // namespace
