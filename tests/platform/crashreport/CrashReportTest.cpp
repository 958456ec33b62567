/*
 * Forks a child for each way of dying, lets the crash capture write its report there, and checks
 * the wait status and the report file from the parent. CrashCases supplies the parameters,
 * CrashInChild runs one of them, and Reports and Read look at what the child left in the shared
 * temporary folder. Nothing the child changes in memory reaches the parent, so that folder and the
 * wait status are the only results. Two of the state tests enable capture in the test process
 * itself, which is why TearDown resets it.
 */
#include "crashreport/CrashReport.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineSettings.h"
#include "support/LogCapture.h"

namespace platform::crashreport {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* AppId = "demo-app-0001";
constexpr const char* AppKey = "FAKE-KEY-7f3c9a1e";

// One way to die: crash runs in the child, signal is what must end it, and errorLine is the full
// line expected between the signal line and the backtrace heading.
struct CrashCase {
    std::string name;
    std::function<void()> crash;
    int signal;
    std::string errorLine;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in its messages
// instead of the bytes of the struct.
void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << c.name;
}

// Recurses until the stack runs out (the limit is never reached); the frames are kept from being folded away.
volatile int recursionLimit = 1 << 30;
// The addition after the recursive call keeps it from being a tail call, and the volatile buffer
// makes each level take at least 512 bytes. A stack of 8 MiB is therefore used up within 16384
// levels, far below 1 << 30.
int Recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    // The limit is volatile, so the compiler can neither work out where the recursion ends nor
    // treat it as endless.
    if (depth == recursionLimit)
        return 0;
    return Recurse(depth + 1) + frame[0];
}

// The last two cases go through std::terminate and so expect error text; a plain abort ends with
// the same SIGABRT but has no error to report.
std::vector<CrashCase> CrashCases() {
    return {
        {"RaisedSegv", [] { raise(SIGSEGV); }, SIGSEGV, "error: none"},
        {"ProtectedPage",
         [] {
             // PROT_NONE maps the page without any access, so the write below is a real memory
             // fault, unlike the raised SIGSEGV above.
             void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile int*>(page) = 1;
         },
         SIGSEGV, "error: none"},
        {"StackOverflow", [] { Recurse(0); }, SIGSEGV, "error: none"},
        {"Abort", [] { std::abort(); }, SIGABRT, "error: none"},
        {"Bus", [] { raise(SIGBUS); }, SIGBUS, "error: none"},
        {"FloatingPoint", [] { raise(SIGFPE); }, SIGFPE, "error: none"},
        {"IllegalInstruction", [] { raise(SIGILL); }, SIGILL, "error: none"},
        // Escaping a thread's function is an uncaught exception (the test body itself runs inside a try).
        {"UncaughtException", [] { std::thread([] { throw std::runtime_error("boom at boot"); }).join(); },
         SIGABRT, "error: uncaught exception: boom at boot"},
        {"TerminateWithoutException", [] { std::terminate(); }, SIGABRT,
         "error: std::terminate called without an active exception"},
    };
}

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "crashreport-test-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern must be mutable and is copied
        // to _folder only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
    }
    void TearDown() override {
        // Capture is switched off before the folder goes, so it is no longer active when its
        // report directory disappears.
        CrashReport::ResetForTests();
        engine::EngineSettings::ResetForTests();
        fs::remove_all(_folder);
    }

    // Runs `crash` in a child with capture on; returns the child's wait status.
    int CrashInChild(const std::function<void()>& crash) {
        // The crash needs its own process because the signal ends it. The child gets a copy of
        // _folder, so both sides name the same directory.
        pid_t child = fork();
        if (child == 0) {
            // No core file for a crash that the test wants.
            rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            engine::EngineSettings::Current().persistentDataFolder = _folder;
            CrashReport::Init(AppId, AppKey);
            CrashReport::EnableUncaughtErrorCapture();
            crash();
            // Reached only when crash returns. _exit skips the exit handlers and keeps the child
            // from going back into the test runner and running the remaining tests a second time.
            _exit(0);
        }
        int status = 0;
        // Blocks until the child has ended, so whatever it wrote is in place before the caller
        // lists the folder.
        waitpid(child, &status, 0);
        return status;
    }

    std::vector<fs::path> Reports() const {
        std::vector<fs::path> reports;
        // With an error code the iterator does not throw on a folder that was never made; it
        // equals the end iterator and the list stays empty.
        std::error_code missing;
        for (auto& entry : fs::directory_iterator(_folder / "CrashReports", missing))
            reports.push_back(entry.path());
        return reports;
    }

    // A file that cannot be opened gives an empty string.
    static std::string Read(const fs::path& file) {
        std::ifstream stream(file, std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }

    fs::path _folder;
};

TEST_P(CrashReportTest, CrashWritesOneReportWithoutTheKeyAndDiesOfItsSignal) {
    const auto& crashCase = GetParam();
    int status = CrashInChild(crashCase.crash);

    // Fatal on failure, because WTERMSIG has no meaning for a child that exited normally.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child status " << status;
    EXPECT_EQ(WTERMSIG(status), crashCase.signal);
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    // MatchesRegex has to match the whole name, so an extra prefix or suffix fails too.
    EXPECT_THAT(reports[0].filename().string(),
                ::testing::MatchesRegex(R"(crash_[0-9]{8}_[0-9]{6}_[0-9]+\.txt)"));
    std::string report = Read(reports[0]);
    // sigabbrev_np gives the name without its prefix: for SIGSEGV, which is 11 on Linux, it
    // returns "SEGV" and the line reads "signal: SIGSEGV (11)".
    std::string signalLine = "signal: SIG" + std::string(sigabbrev_np(crashCase.signal)) + " (" +
                             std::to_string(crashCase.signal) + ")\n";
    EXPECT_THAT(report, HasSubstr(std::string("crash report\napplication id: ") + AppId + "\n" + signalLine +
                                  crashCase.errorLine + "\nbacktrace:\n"));
    // backtrace_symbols_fd writes one line per frame.
    auto frames = report.substr(report.find("backtrace:\n") + 11);
    EXPECT_GE(std::count(frames.begin(), frames.end(), '\n'), 2) << report;
    EXPECT_THAT(report, Not(HasSubstr(AppKey)));
}

// The case name becomes the end of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Crashes, CrashReportTest, ::testing::ValuesIn(CrashCases()),
                         [](const auto& info) { return info.param.name; });

// Runs on the same folder and helpers but without a parameter, so GetParam must not be called in
// these tests.
class CrashReportStateTest : public CrashReportTest {};

TEST_F(CrashReportStateTest, NoReportWithoutACrash) {
    int status = CrashInChild([] {});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Holds whether or not enabling capture made the folder, since Reports treats a missing one as
    // empty.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(CrashReportStateTest, InitAndEnableLogNothingAndKeepTheIdOnly) {
    engine::EngineSettings::Current().persistentDataFolder = _folder;
    // Starts before Init, so a line logged by either of the two calls would be seen.
    engine::LogCapture capture;
    EXPECT_FALSE(CrashReport::IsCaptureEnabled());
    EXPECT_EQ(CrashReport::ReportPath(), "");

    CrashReport::Init(AppId, AppKey);
    CrashReport::EnableUncaughtErrorCapture();

    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_TRUE(CrashReport::IsCaptureEnabled());
    EXPECT_EQ(CrashReport::AppId(), AppId);
    // The path is known and its folder exists once both calls are done, before any crash.
    EXPECT_EQ(fs::path(CrashReport::ReportPath()).parent_path(), _folder / "CrashReports");
    EXPECT_TRUE(fs::is_directory(_folder / "CrashReports"));
}

// Does nothing; only its address matters, as a mark to look for after the reset.
void MarkerHandler(int) {}
// A terminate handler must not return, hence the abort. The test only compares its address.
void MarkerTerminate() {
    std::abort();
}

TEST_F(CrashReportStateTest, ResetRestoresTheHandlersThatWereThereBefore) {
    engine::EngineSettings::Current().persistentDataFolder = _folder;
    struct sigaction marker = {};
    marker.sa_handler = MarkerHandler;
    sigemptyset(&marker.sa_mask);
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGBUS, &marker, &before), 0);
    std::terminate_handler terminateBefore = std::set_terminate(MarkerTerminate);

    CrashReport::Init(AppId, AppKey);
    CrashReport::EnableUncaughtErrorCapture();
    // If the second call saved the current handlers again, it would save the capture's own, and
    // the reset would bring those back instead of the markers.
    CrashReport::EnableUncaughtErrorCapture();  // again: still the first previous handlers
    struct sigaction during = {};
    // A null new action changes nothing and only reads the current one.
    sigaction(SIGBUS, nullptr, &during);
    EXPECT_NE(during.sa_handler, &MarkerHandler);

    CrashReport::ResetForTests();
    struct sigaction after = {};
    sigaction(SIGBUS, nullptr, &after);
    EXPECT_EQ(after.sa_handler, &MarkerHandler);
    EXPECT_EQ(std::get_terminate(), &MarkerTerminate);
    EXPECT_FALSE(CrashReport::IsCaptureEnabled());
    EXPECT_EQ(CrashReport::AppId(), "");

    // The reset brings back the markers, not what was there before them, so the test restores that
    // itself for the tests that follow in this process.
    sigaction(SIGBUS, &before, nullptr);
    std::set_terminate(terminateBefore);
}

}  // namespace
}  // namespace platform::crashreport
