#include "SDKFramework/Aot/Core/SDKLocalEventMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "SDKFramework/Aot/Core/SingletonMgr.h"
#include "support/EngineTestScope.h"

namespace Brul::SDKFramework {

namespace {

// Records each event as its id and its arguments' types.
struct Recorder : ISDKEventForwarder {
    struct Event {
        int id;
        std::vector<std::any> args;
    };
    void Send(int id) override { events.push_back({id, {}}); }
    void Send(int id, const std::any& a) override { events.push_back({id, {a}}); }
    void Send(int id, const std::any& a, const std::any& b) override { events.push_back({id, {a, b}}); }
    void Send(int id, const std::any& a, const std::any& b, const std::any& c) override {
        events.push_back({id, {a, b, c}});
    }
    void Send(int id, const std::any& a, const std::any& b, const std::any& c, const std::any& d) override {
        events.push_back({id, {a, b, c, d}});
    }
    void Send(int id, const std::any& a, const std::any& b, const std::any& c, const std::any& d,
              const std::any& e) override {
        events.push_back({id, {a, b, c, d, e}});
    }
    void Send(int id, const std::any& a, const std::any& b, const std::any& c, const std::any& d,
              const std::any& e, const std::any& f) override {
        events.push_back({id, {a, b, c, d, e, f}});
    }
    std::vector<Event> events;
};

struct Throwing : Recorder {
    using Recorder::Send;
    void Send(int) override { throw std::runtime_error("forwarder failed"); }
};

class SDKLocalEventMgrTest : public ::testing::Test {
protected:
    void TearDown() override { SDKLocalEventMgr::Clear(); }
};

TEST_F(SDKLocalEventMgrTest, WithoutAForwarderEventsAreDroppedAndNotKept) {
    SDKLocalEventMgr::Send(1);
    SDKLocalEventMgr::Send(2, std::string("x"));
    auto recorder = std::make_shared<Recorder>();
    SDKLocalEventMgr::SetForwarder(recorder);
    SDKLocalEventMgr::Clear();
    SDKLocalEventMgr::Send(3, 1, 2);
    SDKLocalEventMgr::SetForwarder(recorder);
    SDKLocalEventMgr::SetForwarder(nullptr);
    SDKLocalEventMgr::Send(4);
    SDKLocalEventMgr::SetForwarder(recorder);
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(SDKLocalEventMgrTest, OnlyTheLastForwarderReceives) {
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    SDKLocalEventMgr::SetForwarder(first);
    SDKLocalEventMgr::SetForwarder(second);
    SDKLocalEventMgr::Send(-5, std::string("x"));
    EXPECT_TRUE(first->events.empty());
    ASSERT_EQ(second->events.size(), 1u);
    EXPECT_EQ(second->events[0].id, -5);
    EXPECT_EQ(std::any_cast<std::string>(second->events[0].args.at(0)), "x");
}

TEST_F(SDKLocalEventMgrTest, ArgumentsArriveInOrderWithTheirTypesAndValues) {
    auto recorder = std::make_shared<Recorder>();
    SDKLocalEventMgr::SetForwarder(recorder);
    std::shared_ptr<int> none;
    SDKLocalEventMgr::Send(0);
    SDKLocalEventMgr::Send(6, 1, std::string("two"), 3.0, none, false, 0L);
    SDKLocalEventMgr::Send(3, nullptr, std::string(), 0);

    ASSERT_EQ(recorder->events.size(), 3u);
    EXPECT_TRUE(recorder->events[0].args.empty());
    const auto& six = recorder->events[1].args;
    ASSERT_EQ(six.size(), 6u);
    const std::vector<std::type_index> types{typeid(int),    typeid(std::string),
                                             typeid(double), typeid(std::shared_ptr<int>),
                                             typeid(bool),   typeid(long)};
    for (std::size_t i = 0; i < six.size(); ++i)
        EXPECT_EQ(std::type_index(six[i].type()), types[i]) << i;
    EXPECT_EQ(std::any_cast<int>(six[0]), 1);
    EXPECT_EQ(std::any_cast<std::string>(six[1]), "two");
    EXPECT_EQ(std::any_cast<std::shared_ptr<int>>(six[3]), nullptr);
    const auto& three = recorder->events[2].args;
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(std::type_index(three[0].type()), std::type_index(typeid(std::nullptr_t)));
    EXPECT_EQ(std::any_cast<std::string>(three[1]), "");
}

TEST_F(SDKLocalEventMgrTest, ErrorsOfTheForwarderReachTheSender) {
    SDKLocalEventMgr::SetForwarder(std::make_shared<Throwing>());
    EXPECT_THROW(SDKLocalEventMgr::Send(1), std::runtime_error);
}

TEST_F(SDKLocalEventMgrTest, SingletonReleaseAndRestartLeaveTheForwarder) {
    platform::engine::EngineTestScope scope;
    scope.WriteResource("scenes.json", R"(["scenes/Start"])");
    scope.WriteResource("scenes/Start.json", R"({"objects": []})");
    auto recorder = std::make_shared<Recorder>();
    SDKLocalEventMgr::SetForwarder(recorder);
    SingletonMgr::Release();
    SingletonMgr::ReStart();
    SDKLocalEventMgr::Send(9);
    EXPECT_EQ(recorder->events.size(), 1u);
}

TEST_F(SDKLocalEventMgrTest, SendsFromOtherThreadsReachTheForwarderOnThatThread) {
    struct ThreadRecorder : Recorder {
        using Recorder::Send;
        void Send(int id, const std::any&) override {
            std::lock_guard lock(mutex);
            threads.push_back(std::this_thread::get_id());
            ids.push_back(id);
        }
        std::mutex mutex;
        std::vector<std::thread::id> threads;
        std::vector<int> ids;
    };
    auto recorder = std::make_shared<ThreadRecorder>();
    SDKLocalEventMgr::SetForwarder(recorder);
    std::thread::id sender;
    std::thread thread([&] {
        sender = std::this_thread::get_id();
        SDKLocalEventMgr::Send(7, std::string("from a thread"));
    });
    thread.join();
    ASSERT_EQ(recorder->ids, std::vector<int>{7});
    EXPECT_EQ(recorder->threads[0], sender);
}

}  // namespace

}  // namespace Brul::SDKFramework
