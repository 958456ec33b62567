/*
 * Drives the process-wide event centre through its static Subscribe, Unsubscribe and Publish calls
 * and judges it by the journal that the handlers write. Handlers are bound to small objects that
 * log a name, change the subscription list or throw while running, so one journal comparison shows
 * both who ran and in what order. Since the list outlives a test, the fixture resets it on both
 * sides of each one. Later tests cover which argument types reach which handlers, including
 * handlers that take the Object wrapper.
 */
#include "Script.AOT/Event/AOTEventCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "Script.AOT/Event/EventArgumentException.h"

namespace AOT {
namespace {

using Journal = std::vector<std::string>;

struct Tagged {
    std::string tag;
};
// Tagged is not the first base, so a handler for Tagged needs the adjusted address.
struct Padding {
    // The vtable pointer and the array below put the Tagged part of Derived at a non-zero offset.
    // A handler given the unadjusted address would read these bytes as the tag.
    virtual ~Padding() = default;
    long padding[3] = {};
};
struct Derived : Padding, Tagged {};
// Private inheritance makes the conversion to Tagged inaccessible, so a Hidden value must not
// reach a Tagged handler although it contains a Tagged.
struct Hidden : private Tagged {};
// Has the same member as Tagged but no inheritance link, which shows that matching goes by type
// and not by layout.
struct Unrelated {
    std::string tag;
};

// Target object for most handlers, with one method per argument type under test. The journal is
// borrowed, and the object's address is part of the handler's identity, so a Recorder must stay in
// place while it is subscribed.
struct Recorder {
    std::string name;
    Journal* journal;

    void Run() { journal->push_back(name); }
    void Text(const std::string& text) { journal->push_back(name + ":" + text); }
    void Number(int value) { journal->push_back(name + ":" + std::to_string(value)); }
    void Tag(const Tagged& value) { journal->push_back(name + ":" + value.tag); }
    void DerivedTag(const Derived& value) { journal->push_back(name + ":" + value.tag); }
    // Exists to form an Action of double. The parameter is unnamed because no test gets as far as
    // running it.
    void Real(double) { journal->push_back(name); }
    void Any(const Object& value) {
        // As returns null when the held value is not of the asked type, so the chain tries each
        // type in turn. A Derived fails the string test, then matches its base Tagged and logs
        // "A:tagged:d".
        if (auto text = value.As<std::string>())
            journal->push_back(name + ":string:" + *text);
        else if (auto tagged = value.As<Tagged>())
            journal->push_back(name + ":tagged:" + tagged->tag);
        else
            journal->push_back(name + ":other");
    }
};

// Free functions have no object to carry a journal pointer, so they log here. The fixture does not
// empty it, and a test using it must clear it first.
Journal freeJournal;
void FreeF() {
    freeJournal.push_back("F");
}
void FreeG() {
    freeJournal.push_back("G");
}

class AOTEventCenterTest : public testing::Test {
protected:
    // Both resets matter: this one gives an empty start, and the one in TearDown drops handlers
    // that still point at fixture members or at locals of the finished test.
    void SetUp() override { AOTEventCenter::ResetForTests(); }
    void TearDown() override { AOTEventCenter::ResetForTests(); }

    // The entries a no-argument publication of the key adds to the journal.
    Journal Published(const char* key) {
        // Without the clear, a second call would return the entries of both publications, such as
        // six names in place of three.
        journal.clear();
        AOTEventCenter::Publish(key);
        return journal;
    }

    Journal journal;
    Recorder a{"A", &journal}, b{"B", &journal}, c{"C", &journal}, d{"D", &journal};
};

TEST_F(AOTEventCenterTest, RunsHandlersInSubscriptionOrder) {
    for (auto* recorder : {&a, &b, &c})
        AOTEventCenter::Subscribe("GameInitSucc", Action<>(recorder, &Recorder::Run));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. A journal with one entry needs none.
    EXPECT_EQ(Published("GameInitSucc"), (Journal{"A", "B", "C"}));
    // Repeating the publication shows that it does not use up the subscriptions.
    EXPECT_EQ(Published("GameInitSucc"), (Journal{"A", "B", "C"}));
}

TEST_F(AOTEventCenterTest, KeysAreExactTextsAndTheEmptyTextIsOne) {
    AOTEventCenter::Subscribe("", Action<>(&a, &Recorder::Run));
    AOTEventCenter::Subscribe("Key", Action<>(&b, &Recorder::Run));
    EXPECT_EQ(Published(""), Journal{"A"});
    EXPECT_EQ(Published("Key"), Journal{"B"});
    // Only the case of the first letter differs, and that is enough to find no handler.
    EXPECT_EQ(Published("key"), Journal{});
}

TEST_F(AOTEventCenterTest, PublishingWithoutSubscribersDoesNothing) {
    EXPECT_NO_THROW(AOTEventCenter::Publish("GameInitSucc"));
    EXPECT_NO_THROW(AOTEventCenter::Publish("GameInitSucc", 1));
    EXPECT_NO_THROW(AOTEventCenter::Publish("GameInitSucc", std::string("x")));
}

TEST_F(AOTEventCenterTest, DuplicateRunsTwiceAndUnsubscribeRemovesTheLastOccurrence) {
    Action<> runA(&a, &Recorder::Run);
    AOTEventCenter::Subscribe("k", runA);
    AOTEventCenter::Subscribe("k", Action<>(&b, &Recorder::Run));
    AOTEventCenter::Subscribe("k", runA);
    EXPECT_EQ(Published("k"), (Journal{"A", "B", "A"}));

    // The same member function on another object is another handler.
    Recorder otherA{"A", &journal};
    AOTEventCenter::Unsubscribe("k", Action<>(&otherA, &Recorder::Run));
    EXPECT_EQ(Published("k"), (Journal{"A", "B", "A"}));

    // A newly built Action equals the stored one because object and method agree. The list A, B, A
    // loses its last A and becomes A, B; losing the first would leave B, A.
    AOTEventCenter::Unsubscribe("k", Action<>(&a, &Recorder::Run));
    EXPECT_EQ(Published("k"), (Journal{"A", "B"}));
    AOTEventCenter::Unsubscribe("k", runA);
    // The call above took the remaining A, so this one finds no match and must leave B alone.
    AOTEventCenter::Unsubscribe("k", runA);
    EXPECT_EQ(Published("k"), Journal{"B"});
}

TEST_F(AOTEventCenterTest, FreeFunctionsAreHandlersWithIdentity) {
    freeJournal.clear();
    AOTEventCenter::Subscribe("k", &FreeF);
    AOTEventCenter::Subscribe("k", &FreeG);
    AOTEventCenter::Subscribe("k", &FreeF);
    // The order tells which F went: F, G, F without the last gives F, G, while removing the first
    // would give G, F.
    AOTEventCenter::Unsubscribe("k", &FreeF);
    AOTEventCenter::Publish("k");
    EXPECT_EQ(freeJournal, (Journal{"F", "G"}));
    EXPECT_EQ(Action<>(&FreeF), Action<>(&FreeF));
    EXPECT_NE(Action<>(&FreeF), Action<>(&FreeG));
    EXPECT_NE(Action<>(&FreeF), Action<>());
}

// Handler that removes itself while the centre is still running the list. It names the key "k"
// itself, so it has to be subscribed under that key.
struct SelfRemover {
    Journal* journal;
    void Run() {
        journal->push_back("self");
        AOTEventCenter::Unsubscribe("k", Action<>(this, &SelfRemover::Run));
    }
};

TEST_F(AOTEventCenterTest, HandlerThatUnsubscribesItselfLetsTheRestOfThePublicationRun) {
    SelfRemover self{&journal};
    AOTEventCenter::Subscribe("k", Action<>(&a, &Recorder::Run));
    AOTEventCenter::Subscribe("k", Action<>(&self, &SelfRemover::Run));
    AOTEventCenter::Subscribe("k", Action<>(&c, &Recorder::Run));
    // C must still run here. A loop over the live list by index could skip it, because the removal
    // moves C into the slot just visited.
    EXPECT_EQ(Published("k"), (Journal{"A", "self", "C"}));
    EXPECT_EQ(Published("k"), (Journal{"A", "C"}));
}

// Handler that adds one recorder and removes another in the middle of a publication. The flag
// limits this to the first run, so later publications show the list as that run left it.
struct ListChanger {
    Recorder* added;
    Recorder* removed;
    bool done = false;
    void Run() {
        if (done)
            return;
        done = true;
        AOTEventCenter::Subscribe("k", Action<>(added, &Recorder::Run));
        AOTEventCenter::Unsubscribe("k", Action<>(removed, &Recorder::Run));
    }
};

TEST_F(AOTEventCenterTest, ChangesDuringAPublicationAffectOnlyLaterOnes) {
    ListChanger changer{&d, &c};
    AOTEventCenter::Subscribe("k", Action<>(&changer, &ListChanger::Run));
    AOTEventCenter::Subscribe("k", Action<>(&b, &Recorder::Run));
    AOTEventCenter::Subscribe("k", Action<>(&c, &Recorder::Run));
    // C runs although it was removed before its turn, and D, already added, does not. The second
    // publication then sees changer, B and D.
    EXPECT_EQ(Published("k"), (Journal{"B", "C"}));
    EXPECT_EQ(Published("k"), (Journal{"B", "D"}));
}

struct FailingOnce {
    Journal* journal;
    bool failed = false;
    void Run() {
        // Logging comes before the throw, so that the failed run leaves a trace in the journal
        // too.
        journal->push_back("fail");
        if (failed)
            return;
        failed = true;
        throw std::runtime_error("handler failed");
    }
};

TEST_F(AOTEventCenterTest, FailingHandlerEndsThePublicationAndReachesThePublisher) {
    FailingOnce failing{&journal};
    AOTEventCenter::Subscribe("k", Action<>(&a, &Recorder::Run));
    AOTEventCenter::Subscribe("k", Action<>(&failing, &FailingOnce::Run));
    AOTEventCenter::Subscribe("k", Action<>(&c, &Recorder::Run));
    try {
        // Published is not used here because the exception would leave it before it could return
        // the journal.
        AOTEventCenter::Publish("k");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "handler failed");
    }
    // C is missing because the exception ended the run at the second handler. The next publication
    // reaches all three, so the failure cost no subscription.
    EXPECT_EQ(journal, (Journal{"A", "fail"}));
    EXPECT_EQ(Published("k"), (Journal{"A", "fail", "C"}));
}

TEST_F(AOTEventCenterTest, HandlerOfAnotherKindRaisesAndLeavesTheListWorking) {
    AOTEventCenter::Subscribe("none", Action<>(&a, &Recorder::Run));
    AOTEventCenter::Subscribe("int", Action<int>(&a, &Recorder::Number));
    AOTEventCenter::Subscribe("tagged", Action<Tagged>(&a, &Recorder::Tag));

    // These texts follow the toolchain's spelling of type names, including the unnamed namespace,
    // and must change if the types move to another namespace.
    const std::string tagged = "Action<AOT::(anonymous namespace)::Tagged>";
    const std::string derived = "Action<AOT::(anonymous namespace)::Derived>";
    // Each case holds a call that must fail, the kind the key already has and the kind the call
    // passes.
    const struct {
        std::function<void()> call;
        std::string stored, given;
    } cases[] = {
        {[&] { AOTEventCenter::Subscribe("none", Action<int>(&b, &Recorder::Number)); }, "Action",
         "Action<int>"},
        {[&] { AOTEventCenter::Unsubscribe("none", Action<int>(&a, &Recorder::Number)); }, "Action",
         "Action<int>"},
        {[&] { AOTEventCenter::Subscribe("int", Action<>(&b, &Recorder::Run)); }, "Action<int>", "Action"},
        {[&] { AOTEventCenter::Unsubscribe("int", Action<>(&a, &Recorder::Run)); }, "Action<int>", "Action"},
        {[&] { AOTEventCenter::Subscribe("int", Action<double>(&b, &Recorder::Real)); }, "Action<int>",
         "Action<double>"},
        // Related argument types are still different kinds.
        {[&] { AOTEventCenter::Subscribe("tagged", Action<Derived>(&b, &Recorder::DerivedTag)); }, tagged,
         derived},
    };
    // Inside this loop c means the case and hides the fixture's recorder of that name.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.given << " against " << c.stored;
        } catch (const std::invalid_argument& error) {
            // The catch clause proves that callers can handle the error as std::invalid_argument,
            // and the cast proves the more specific type.
            EXPECT_NE(dynamic_cast<const EventArgumentException*>(&error), nullptr);
            std::string message = error.what();
            // The comma closes the name: "kind Action," cannot match a message that says "kind
            // Action<int>,".
            EXPECT_NE(message.find("kind " + c.stored + ","), std::string::npos) << message;
            EXPECT_NE(message.find("not " + c.given), std::string::npos) << message;
        }
    }

    // Only A answers, so no rejected Subscribe added B and no rejected Unsubscribe removed A.
    EXPECT_EQ(Published("none"), Journal{"A"});
    journal.clear();
    AOTEventCenter::Publish("int", 7);
    AOTEventCenter::Publish("tagged", Tagged{"t"});
    EXPECT_EQ(journal, (Journal{"A:7", "A:t"}));
}

TEST_F(AOTEventCenterTest, EmptiedKeyTakesHandlersOfEitherKind) {
    Action<> run(&a, &Recorder::Run);
    AOTEventCenter::Subscribe("k", run);
    AOTEventCenter::Unsubscribe("k", run);
    // With its last handler gone the key has no kind any more, so removing a handler of another
    // kind is no error and the int handler below is accepted.
    EXPECT_NO_THROW(AOTEventCenter::Unsubscribe("k", Action<double>(&a, &Recorder::Real)));
    AOTEventCenter::Subscribe("k", Action<int>(&b, &Recorder::Number));
    AOTEventCenter::Publish("k", 3);
    EXPECT_EQ(journal, Journal{"B:3"});
}

TEST_F(AOTEventCenterTest, AbsentHandlerChangesNothing) {
    // An empty Action must not give the key a kind, or the int handler on the next line would be
    // refused. Once the key holds int handlers, an empty Action<> is still ignored and raises
    // nothing.
    AOTEventCenter::Subscribe("new", Action<>());
    AOTEventCenter::Subscribe("new", Action<int>(&a, &Recorder::Number));
    AOTEventCenter::Subscribe("new", Action<>());
    AOTEventCenter::Unsubscribe("new", Action<>());
    AOTEventCenter::Subscribe("new", Action<int>());
    AOTEventCenter::Publish("new", 1);
    EXPECT_EQ(journal, Journal{"A:1"});
}

TEST_F(AOTEventCenterTest, AbsentKeyRaisesForEveryOperationAndChangesNothing) {
    AOTEventCenter::Subscribe("k", Action<>(&a, &Recorder::Run));
    // These handlers are bound to B, so a subscription that slipped through would show up as a B
    // entry.
    Action<> run(&b, &Recorder::Run);
    Action<int> number(&b, &Recorder::Number);
    EXPECT_THROW(AOTEventCenter::Subscribe(std::nullopt, run), EventArgumentException);
    EXPECT_THROW(AOTEventCenter::Subscribe(std::nullopt, number), EventArgumentException);
    EXPECT_THROW(AOTEventCenter::Unsubscribe(std::nullopt, run), EventArgumentException);
    EXPECT_THROW(AOTEventCenter::Unsubscribe(std::nullopt, number), EventArgumentException);
    EXPECT_THROW(AOTEventCenter::Publish(std::nullopt), EventArgumentException);
    EXPECT_THROW(AOTEventCenter::Publish(std::nullopt, 1), EventArgumentException);
    EXPECT_EQ(Published("k"), Journal{"A"});
    // Shows that an absent key is not treated as the empty text, which is a valid key.
    EXPECT_EQ(Published(""), Journal{});
}

TEST_F(AOTEventCenterTest, OneArgumentHandlersRunOnlyForTheirArgumentType) {
    AOTEventCenter::Subscribe("text", Action<std::string>(&a, &Recorder::Text));
    AOTEventCenter::Subscribe("number", Action<int>(&b, &Recorder::Number));
    AOTEventCenter::Publish("text");
    AOTEventCenter::Publish("text", 5);
    // No numeric conversion takes place: a long or a double does not reach an int handler. Unlike
    // a mismatched Subscribe, such a publication passes silently.
    AOTEventCenter::Publish("number", 5L);
    AOTEventCenter::Publish("number", 5.0);
    AOTEventCenter::Publish("number", std::string("5"));
    EXPECT_EQ(journal, Journal{});
    AOTEventCenter::Publish("text", std::string("hi"));
    // The explicit type turns the literal into a std::string. Deduced from the literal, the
    // argument would not be a string and the handler would not run.
    AOTEventCenter::Publish<std::string>("text", "there");
    AOTEventCenter::Publish("number", 5);
    EXPECT_EQ(journal, (Journal{"A:hi", "A:there", "B:5"}));
}

TEST_F(AOTEventCenterTest, HandlersOfAPublicBaseTypeAcceptTheDerivedType) {
    AOTEventCenter::Subscribe("base", Action<Tagged>(&a, &Recorder::Tag));
    AOTEventCenter::Subscribe("derived", Action<Derived>(&b, &Recorder::DerivedTag));
    Derived derived;
    derived.tag = "d";
    AOTEventCenter::Publish("base", derived);
    AOTEventCenter::Publish("base", Tagged{"t"});
    AOTEventCenter::Publish("base", Unrelated{"u"});
    AOTEventCenter::Publish("base", Hidden{});
    // Matching goes one way only: a base value does not satisfy a handler that wants the derived
    // type.
    AOTEventCenter::Publish("derived", Tagged{"t"});
    AOTEventCenter::Publish("derived", derived);
    EXPECT_EQ(journal, (Journal{"A:d", "A:t", "B:d"}));
}

TEST_F(AOTEventCenterTest, ObjectHandlersAcceptEveryClassTypeButNoValueType) {
    AOTEventCenter::Subscribe("any", Action<Object>(&a, &Recorder::Any));
    Derived derived;
    derived.tag = "d";
    AOTEventCenter::Publish("any", std::string("hi"));
    AOTEventCenter::Publish("any", derived);
    AOTEventCenter::Publish("any", Unrelated{"u"});
    AOTEventCenter::Publish("any", 1);
    // A character pointer is not a class type, so like the int above it must not reach an Object
    // handler.
    AOTEventCenter::Publish("any", static_cast<const char*>("literal"));
    AOTEventCenter::Publish("any");
    std::string text = "wrapped";
    // An Object passed by the publisher is not wrapped again, so the handler finds the string
    // inside and logs "A:string:wrapped".
    AOTEventCenter::Publish("any", Object(text));
    EXPECT_EQ(journal, (Journal{"A:string:hi", "A:tagged:d", "A:other", "A:string:wrapped"}));
}

TEST_F(AOTEventCenterTest, ObjectKnowsThePublishedType) {
    Derived derived;
    derived.tag = "d";
    Object object(derived);
    EXPECT_EQ(object.Type(), typeid(Derived));
    // The address is that of the original, so Object refers to the value without copying it, and
    // the value must outlive the Object.
    EXPECT_EQ(object.As<Derived>(), &derived);
    // The static_cast yields the shifted address of the Tagged part, which As has to compute as
    // well.
    EXPECT_EQ(object.As<Tagged>(), static_cast<const Tagged*>(&derived));
    EXPECT_EQ(object.As<Unrelated>(), nullptr);
    EXPECT_EQ(object.As<int>(), nullptr);
}

}  // namespace
}  // namespace AOT
