/*
 * Checks that the registration call ties "GameInitSucc" to no-argument handlers: a handler taking
 * a string is refused and a plain one runs. The event center's state is static, so the fixture
 * resets it before and after each test.
 */
#include "Script/AOTEventRegister.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script.AOT/Event/AOTEventCenter.h"
#include "Script.AOT/Event/EventArgumentException.h"
#include "Script.AOT/Msg/H2AMsg.h"

namespace {

struct Counter {
    int runs = 0;
    void Run() { ++runs; }
    void Text(const std::string&) { ++runs; }
};

class AOTEventRegisterTest : public testing::Test {
protected:
    void SetUp() override { AOT::AOTEventCenter::ResetForTests(); }
    void TearDown() override { AOT::AOTEventCenter::ResetForTests(); }
};

TEST_F(AOTEventRegisterTest, SubscribesANoArgumentHandlerThatDoesNothingToGameInitSucc) {
    AOTEventRegister::Subscribe();
    Counter counter;
    // The key now holds no-argument handlers.
    AOT::Action<std::string> text(&counter, &Counter::Text);
    EXPECT_THROW(AOT::AOTEventCenter::Subscribe("GameInitSucc", text), AOT::EventArgumentException);
    // Subscribes through the H2AMsg constant but publishes by string, so a count of 1 also shows
    // that both name one key.
    AOT::AOTEventCenter::Subscribe(AOT::H2AMsg::GameInitSucc, AOT::Action<>(&counter, &Counter::Run));
    AOT::AOTEventCenter::Publish("GameInitSucc");
    EXPECT_EQ(counter.runs, 1);
}

}  // namespace
