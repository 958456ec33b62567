/*
 * Drives LogCapture through the real Log calls and compares what it recorded. Each test builds its
 * capture before logging, since only lines written during its lifetime are kept.
 */
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace platform::engine {

TEST(LogCaptureTest, RecordsLevelAndExactTextInOrder) {
    LogCapture capture;
    Log::Info("开始游戏启动流程");
    // Braces must come back verbatim, and the empty message below still counts as a line.
    Log::Warning("w {0}");
    Log::Error("");
    EXPECT_EQ(capture.Lines(), (std::vector<LogLine>{{LogLevel::Info, "开始游戏启动流程"},
                                                     {LogLevel::Warning, "w {0}"},
                                                     {LogLevel::Error, ""}}));
}

TEST(LogCaptureTest, SeesLinesFromOtherThreadsWhole) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                Log::Info("line from worker");
        });
    // Joining before Texts() makes the count exact: 4 threads of 100 lines give 400.
    for (auto& thread : threads)
        thread.join();
    auto texts = capture.Texts();
    ASSERT_EQ(texts.size(), 400u);
    for (auto& text : texts)
        EXPECT_EQ(text, "line from worker");
}

TEST(LogCaptureTest, StopsRecordingWhenDestroyed) {
    LogCapture outer;
    {
        // Two captures alive at once both receive "both"; ending the inner one leaves the outer
        // recording.
        LogCapture inner;
        Log::Info("both");
        EXPECT_EQ(inner.Texts(), std::vector<std::string>{"both"});
    }
    Log::Info("outer only");
    EXPECT_EQ(outer.Texts(), (std::vector<std::string>{"both", "outer only"}));
}

}  // namespace platform::engine
