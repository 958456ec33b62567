/*
 * Checks that the clipboard keeps the last text set, passes new texts to a host back end while one
 * is set, and loses both with the engine's test scope, which matters because its state is static.
 */
#include "engine/Clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineTestScope.h"

namespace platform::engine {

namespace {

TEST(ClipboardTest, KeepsTheLastTextAndHandsEachToTheHostBackEnd) {
    EngineTestScope scope;
    EXPECT_EQ(Clipboard::GetText(), "");
    Clipboard::SetText("kept");
    std::vector<std::string> host;
    Clipboard::SetHostBackEnd([&](const std::string& text) { host.push_back(text); });
    Clipboard::SetText("first");
    Clipboard::SetText("");
    EXPECT_EQ(Clipboard::GetText(), "");
    // "kept" was set before the back end and is not handed over later, while an empty text is
    // passed on.
    EXPECT_EQ(host, (std::vector<std::string>{"first", ""}));

    Clipboard::SetHostBackEnd(nullptr);
    Clipboard::SetText("second");
    EXPECT_EQ(host.size(), 2u);
    EXPECT_EQ(Clipboard::GetText(), "second");
}

TEST(ClipboardTest, TheEngineResetEmptiesItAndRemovesTheBackEnd) {
    int calls = 0;
    {
        EngineTestScope scope;
        Clipboard::SetHostBackEnd([&](const std::string&) { ++calls; });
        Clipboard::SetText("text");
    }
    EngineTestScope scope;
    EXPECT_EQ(Clipboard::GetText(), "");
    // If the first scope's back end were still set, this would raise calls to 2.
    Clipboard::SetText("again");
    EXPECT_EQ(calls, 1);
}

}  // namespace

}  // namespace platform::engine
