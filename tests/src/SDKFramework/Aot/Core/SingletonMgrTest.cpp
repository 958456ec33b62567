#include "SDKFramework/Aot/Core/SingletonMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SDKFramework/Aot/Core/TSDKSingleton.h"
#include "engine/SceneManager.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"

namespace Brul::SDKFramework {

namespace {

using platform::engine::GameObject;
using platform::engine::Ref;

std::vector<std::string> calls;

template <int N>
class Counted : public TSDKSingleton<Counted<N>> {
public:
    static constexpr const char* FullName = N == 1   ? "Tests.Counted1"
                                            : N == 2 ? "Tests.Counted2"
                                                     : "Tests.Counted3";

    void Init() override {
        ++inits;
        // Instance from within Init gives this object back.
        sameFromInit = TSDKSingleton<Counted<N>>::Instance().get() == this;
    }
    void Release() override {
        calls.push_back(std::string("release ") + FullName);
        TSDKSingleton<Counted<N>>::Release();
    }

    static inline int inits = 0;
    bool sameFromInit = false;
};

struct Plain : ISingleton {
    explicit Plain(std::string name) : name(std::move(name)) {}
    void Active() override {}
    void Release() override { calls.push_back("release " + name); }
    std::string GetName() const override { return name; }
    std::string name;
};

struct UnitySingleton : IUnitySingleton {
    void OnRelease() override { ++released; }
    int released = 0;
};

class SingletonMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        Counted<1>::inits = 0;
        SingletonMgr::ResetForTests();
        platform::reflection::Registry::ResetForTests();
        scope.WriteResource("scenes.json", R"(["scenes/Start"])");
        scope.WriteResource("scenes/Start.json", R"({"objects": [{"name": "Started"}]})");
    }
    void TearDown() override {
        SingletonMgr::Release();
        SingletonMgr::ResetForTests();
    }

    platform::engine::EngineTestScope scope;
};

TEST_F(SingletonMgrTest, InstanceIsCreatedOnceInitialisedOnceAndListedOnce) {
    auto first = Counted<1>::Instance();
    auto second = Counted<1>::Instance();
    EXPECT_EQ(first, second);
    EXPECT_EQ(Counted<1>::inits, 1);
    EXPECT_TRUE(first->sameFromInit);
    EXPECT_TRUE(Counted<1>::IsValid());
    EXPECT_EQ(SingletonMgr::PublicGetSingleton("Tests.Counted1"), first);
    EXPECT_EQ(SingletonMgr::GetSingleton("Tests.Counted1"), first);

    first->Release();
    EXPECT_FALSE(Counted<1>::IsValid());
    EXPECT_EQ(SingletonMgr::PublicGetSingleton("Tests.Counted1"), nullptr);
    EXPECT_EQ(SingletonMgr::GetSingleton("Tests.Counted1"), nullptr);
    auto fresh = Counted<1>::Instance();
    EXPECT_NE(fresh, first);
    EXPECT_EQ(Counted<1>::inits, 2);

    // Released without an instance: nothing happens.
    fresh->Release();
    calls.clear();
    fresh->Release();
    EXPECT_EQ(calls, std::vector<std::string>{"release Tests.Counted1"});
    EXPECT_FALSE(Counted<1>::IsValid());
}

TEST_F(SingletonMgrTest, RetainingTwiceListsTwiceUnderOneName) {
    auto plain = std::make_shared<Plain>("Tests.Plain");
    SingletonMgr::Retain(plain);
    SingletonMgr::Retain(plain);
    SingletonMgr::Release(std::static_pointer_cast<ISingleton>(plain));
    EXPECT_EQ(SingletonMgr::PublicGetSingleton("Tests.Plain"), nullptr);
    EXPECT_EQ(SingletonMgr::GetSingleton("Tests.Plain"), plain);
}

TEST_F(SingletonMgrTest, SameNameGivesLastByNameAndFirstByList) {
    auto first = std::make_shared<Plain>("Tests.Same");
    auto second = std::make_shared<Plain>("Tests.Same");
    SingletonMgr::Retain(first);
    SingletonMgr::Retain(second);
    EXPECT_EQ(SingletonMgr::PublicGetSingleton("Tests.Same"), second);
    EXPECT_EQ(SingletonMgr::GetSingleton("Tests.Same"), first);
    EXPECT_EQ(SingletonMgr::PublicGetSingleton("tests.same"), nullptr);

    SingletonMgr::TryReleaseTSingletonByNames({"Tests.Same", "Tests.Missing"});
    EXPECT_EQ(calls, std::vector<std::string>{"release Tests.Same"});
}

TEST_F(SingletonMgrTest, SceneObjectsKeepTheirFirstRegistration) {
    auto firstObject = GameObject::Create("Shared");
    auto secondObject = GameObject::Create("Shared");
    auto firstSingleton = std::make_shared<UnitySingleton>();
    auto secondSingleton = std::make_shared<UnitySingleton>();
    SingletonMgr::Retain(firstObject, firstSingleton);
    SingletonMgr::Retain(secondObject, secondSingleton);
    EXPECT_EQ(SingletonMgr::GetGameObject("Shared"), firstObject);
    EXPECT_EQ(SingletonMgr::PublicGetUnitySingleton("Shared"), firstSingleton);
    EXPECT_TRUE(SingletonMgr::ContainsKey("Shared"));

    SingletonMgr::TryReleaseUnitySingletonByNames({"Shared", "Missing"});
    EXPECT_EQ(firstSingleton->released, 1);
    EXPECT_EQ(secondSingleton->released, 0);
    EXPECT_TRUE(firstObject);  // OnRelease destroys nothing

    // Released through the other object of that name: the one given goes.
    SingletonMgr::Release(secondObject);
    EXPECT_FALSE(secondObject);
    EXPECT_TRUE(firstObject);
    EXPECT_FALSE(SingletonMgr::ContainsKey("Shared"));
    EXPECT_EQ(SingletonMgr::PublicGetUnitySingleton("Shared"), nullptr);

    auto stranger = GameObject::Create("Stranger");
    SingletonMgr::Release(stranger);
    EXPECT_TRUE(stranger);
}

TEST_F(SingletonMgrTest, ReleaseOfEverythingReleasesInRetentionOrderAndCallsNoOnRelease) {
    Counted<2>::Instance();
    Counted<1>::Instance();
    Counted<3>::Instance();
    auto object = GameObject::Create("Holder");
    auto unity = std::make_shared<UnitySingleton>();
    SingletonMgr::Retain(object, unity);

    SingletonMgr::Release();
    EXPECT_EQ(calls, (std::vector<std::string>{"release Tests.Counted2", "release Tests.Counted1",
                                               "release Tests.Counted3"}));
    EXPECT_FALSE(Counted<1>::IsValid());
    EXPECT_FALSE(Counted<2>::IsValid());
    EXPECT_FALSE(Counted<3>::IsValid());
    EXPECT_FALSE(object);
    EXPECT_EQ(unity->released, 0);
    for (const char* name : {"Tests.Counted1", "Tests.Counted2", "Tests.Counted3"})
        EXPECT_EQ(SingletonMgr::GetSingleton(name), nullptr) << name;
    EXPECT_FALSE(SingletonMgr::ContainsKey("Holder"));
    EXPECT_EQ(SingletonMgr::PublicGetUnitySingleton("Holder"), nullptr);
}

TEST_F(SingletonMgrTest, RootUsesTheExistingObjectOrCreatesOneAndBothSurviveRestart) {
    auto existing = GameObject::Create("TEngineMgr");
    EXPECT_EQ(SingletonMgr::Root(), existing);
    EXPECT_EQ(SingletonMgr::Root(), existing);

    auto plain = std::make_shared<Plain>("Tests.Plain");
    SingletonMgr::Retain(plain);
    SingletonMgr::ReStart();
    EXPECT_EQ(calls, std::vector<std::string>{"release Tests.Plain"});
    EXPECT_EQ(platform::engine::SceneManager::GetActiveScene().buildIndex, 0);
    EXPECT_TRUE(GameObject::Find("Started"));
    EXPECT_TRUE(existing);

    platform::engine::EngineObject::Destroy(existing);
    auto created = SingletonMgr::Root();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetName(), "TEngineMgr");
    SingletonMgr::ReStart();
    EXPECT_TRUE(created);
}

TEST_F(SingletonMgrTest, RestartWithNothingRegisteredOnlyLoadsTheScene) {
    SingletonMgr::ReStart();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(GameObject::Find("Started"));
    EXPECT_EQ(SingletonMgr::GetSingleton("Anything"), nullptr);
}

}  // namespace

}  // namespace Brul::SDKFramework
