// Version-file addresses and the fetch with retries, against the local content server with scripted faults.

#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "LauncherFixture.h"
#include "engine/Time.h"

namespace launcher_test {
namespace {

using namespace std::chrono_literals;
using platform::engine::Engine;
using platform::engine::GameObject;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A part may be an empty string or absent altogether; the two are kept apart here so that both can
// be shown to drop out.
struct CombineCase {
    std::vector<std::optional<std::string>> parts;
    std::string combined;
};

TEST(GameLauncherUrlCombineTest, TrimsSlashesAtBothEndsDropsEmptyPartsAndJoinsWithSlash) {
    const CombineCase cases[] = {
        {{"a/", "/b\\", "", std::nullopt, "c"}, "a/b/c"},
        {{}, ""},
        {{"", std::nullopt, ""}, ""},
        {{"///", "\\/\\", "a"}, "a"},
        {{" a ", "b"}, " a /b"},
        {{"https://cdn.test/zub/", "Android"}, "https://cdn.test/zub/Android"},
        {{"https://cdn.test/zub", "/Android/", "\\AARes"}, "https://cdn.test/zub/Android/AARes"},
        {{"a//b", "c"}, "a//b/c"},
        {{"\\\\a\\", "./b/..", "c"}, "a/./b/../c"},
        {{"ver 1/x", "version.txt"}, "ver 1/x/version.txt"},
    };
    // The rows have no names, so a failure prints the parts instead.
    for (const auto& combineCase : cases)
        EXPECT_EQ(GameLauncherTestAccess::UrlCombine(combineCase.parts), combineCase.combined)
            << ::testing::PrintToString(combineCase.parts);
}

// A delay and the text the wait line must show for it.
struct SecondsCase {
    std::string name;
    float seconds;
    std::string text;
};

void PrintTo(const SecondsCase& seconds, std::ostream* out) {
    *out << seconds.name;
}

class GameLauncherSecondsTextTest : public ::testing::TestWithParam<SecondsCase> {};

// The wait line's delay: two decimals, an exact half rounded away from zero (printf would round 0.625 to
// "0.62"); a value just below a half rounds down.
TEST_P(GameLauncherSecondsTextTest, TwoDecimalsWithAHalfRoundedAwayFromZero) {
    EXPECT_EQ(GameLauncherTestAccess::SecondsText(GetParam().seconds), GetParam().text);
}

// 0.625, 0.875 and 1.125 are exact in binary and so true halves. Rounding halves to the even digit
// would give 0.62, 0.88 and 1.12, so the first and third tell the two rules apart. 0.005f is
// stored slightly below 0.005 and gives "0.00".
INSTANTIATE_TEST_SUITE_P(Delays, GameLauncherSecondsTextTest,
                         ::testing::Values(SecondsCase{"ShortestFirstWait", 0.5f, "0.50"},
                                           SecondsCase{"HalfBelowEvenDigit", 0.625f, "0.63"},
                                           SecondsCase{"HalfBelowOddDigit", 0.875f, "0.88"},
                                           SecondsCase{"HalfAfterTheSecondFailure", 1.125f, "1.13"},
                                           SecondsCase{"JustBelowAHalf", std::nextafter(0.625f, 0.0f),
                                                       "0.62"},
                                           SecondsCase{"FloatJustBelowAHalfHundredth", 0.005f, "0.00"},
                                           SecondsCase{"LongestSecondWait", 2.0f, "2.00"},
                                           SecondsCase{"Ordinary", 1.2345f, "1.23"}),
                         [](const auto& info) { return info.param.name; });

// A launcher whose own boot has ended at once (no build configuration), for driving its operations directly.
class GameLauncherNetworkTest : public LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        _object = GameObject::Create("GameLauncher");
        _object->AddComponent<GameLauncher>();
        // Proves that the boot stopped at the missing build configuration and will not send
        // requests of its own during a test. A fatal failure here makes GoogleTest skip the test
        // body.
        ASSERT_TRUE(HasLine("E buildconfig.json 不存在，请确保打包流程正确执行"));
        ClearLog();
    }

    // Needs a living launcher: tests that destroy `_object` call this only before they do so.
    GameLauncherTestAccess Access() const {
        return GameLauncherTestAccess(*_object->GetComponent<GameLauncher>());
    }

    // Starts a fetch of the served `path`; the bodies it delivered land in `_bodies`.
    std::string StartFetch(const std::string& path) {
        // The full address is returned because the log lines contain it and RetryLines compares
        // against it.
        std::string url = BaseUrl() + path;
        Access().StartFetch(url, [this](const std::string& body) { _bodies.push_back(body); });
        return url;
    }
    // 60 s leaves room for a whole series even at the full limit: three attempts of 10 s and waits
    // of at most 1.5 and 2.0 s make 33.5 s.
    bool RunUntilDialog(double maxSeconds = 60) {
        return Engine::RunUntil([] { return IsDialogOpen(); }, maxSeconds);
    }
    // Gives false when no body came in time, so callers assert on the result before they read
    // `_bodies`.
    bool RunUntilDelivered(double maxSeconds = 60) {
        return Engine::RunUntil([this] { return !_bodies.empty(); }, maxSeconds);
    }
    // Counts over the whole log since it was last cleared, not per series: after two full series
    // it gives 6.
    std::size_t FailureCount() const {
        std::size_t count = 0;
        for (const auto& line : Lines())
            count += line.starts_with("E [GameLauncher] 网络请求失败（");
        return count;
    }
    // Runs until the n-th failure line; the game time when it appeared.
    double RunUntilFailures(std::size_t count) {
        // At least `count`, since one step may bring more than one line. If the lines never come,
        // the test is marked failed and the time at which waiting stopped is returned.
        EXPECT_TRUE(Engine::RunUntil([&] { return FailureCount() >= count; }));
        return platform::engine::Time::GetTime();
    }

    // Tests destroy this to see what becomes of a running fetch or an open dialog.
    platform::engine::Ref<GameObject> _object;
    // One entry per call of the success action, so a body delivered twice would show up as two
    // entries.
    std::vector<std::string> _bodies;
};

// One line of the fetch, parsed: "failure 1/3 ConnectionError" or "wait 0.87".
struct RetryLine {
    std::string kind;
    int count = 0;
    std::string result;
    std::string error;
    double delay = 0;
};

// The text between `before` and `after` in `line`, which starts with `before`; none when it does not fit.
std::optional<std::string> Between(const std::string& line, const std::string& before,
                                   const std::string& after) {
    // From a line with "（2/3）：", the failure prefix and "/3）：" cut out "2".
    if (!line.starts_with(before))
        return std::nullopt;
    // The search starts behind `before`, so an `after` that also occurs inside the prefix is not
    // taken.
    auto end = line.find(after, before.size());
    if (end == std::string::npos)
        return std::nullopt;
    return line.substr(before.size(), end - before.size());
}

// Turns each log line into one entry in the same order, so tests can check the sequence by index.
// Mismatches in the wording are reported here, and parsing goes on.
std::vector<RetryLine> RetryLines(const std::vector<std::string>& lines, const std::string& url) {
    const std::string failure = "E [GameLauncher] 网络请求失败（";
    const std::string wait = "I [GameLauncher] 等待 ";
    std::vector<RetryLine> parsed;
    for (const auto& line : lines) {
        // The closing text contains the 3, so a line that names another series length does not
        // match and ends up as "other".
        if (auto count = Between(line, failure, "/3）：")) {
            // "网络请求失败（{0}/3）：{url}，结果：{kind}，错误：{error}"
            auto rest = line.substr(failure.size() + count->size() + std::string("/3）：").size());
            EXPECT_TRUE(rest.starts_with(url + "，结果：")) << line;
            // The min keeps substr from throwing when the line is shorter than expected; the check
            // above has already reported such a line.
            rest = rest.substr(std::min(rest.size(), url.size() + std::string("，结果：").size()));
            // Splits what follows the address: the result's kind comes before the marker, and
            // everything behind it is the error text. Without the marker the whole rest becomes
            // the kind and the error stays empty.
            auto kindEnd = rest.find("，错误：");
            EXPECT_NE(kindEnd, std::string::npos) << line;
            parsed.push_back(
                {"failure", std::stoi(*count), rest.substr(0, kindEnd),
                 kindEnd == std::string::npos ? "" : rest.substr(kindEnd + std::string("，错误：").size()),
                 0});
        } else if (auto delay = Between(line, wait, "s 后重试：")) {
            // The address must be the entire rest of the line, with nothing after it.
            EXPECT_EQ(line.substr(line.find("s 后重试：") + std::string("s 后重试：").size()), url);
            // Two decimals.
            EXPECT_EQ(delay->size() - delay->find('.'), 3u) << line;
            parsed.push_back({"wait", 0, "", "", std::stod(*delay)});
        } else {
            // A line of another sort is kept rather than skipped, so it upsets the counts and
            // indexes that tests check and its text appears in the failure.
            parsed.push_back({"other: " + line, 0, "", "", 0});
        }
    }
    return parsed;
}

// Three failures: 1/3, a wait of 0.50 to 1.50 s, 2/3, a wait of 1.00 to 2.00 s, 3/3, then the dialog.
void ExpectAFullFailedSeries(const std::vector<RetryLine>& lines, const std::string& result) {
    // Fatal, since indexes up to 4 follow. It also rules out additional lines, for example a wait
    // after the third failure.
    ASSERT_EQ(lines.size(), 5u);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Failures sit at the even indexes 0, 2 and 4, with the waits between them at 1 and 3.
        EXPECT_EQ(lines[attempt * 2].kind, "failure");
        EXPECT_EQ(lines[attempt * 2].count, attempt + 1);
        EXPECT_EQ(lines[attempt * 2].result, result);
        EXPECT_FALSE(lines[attempt * 2].error.empty());
    }
    EXPECT_EQ(lines[1].kind, "wait");
    EXPECT_GE(lines[1].delay, 0.50);
    EXPECT_LE(lines[1].delay, 1.50);
    EXPECT_EQ(lines[3].kind, "wait");
    EXPECT_GE(lines[3].delay, 1.00);
    EXPECT_LE(lines[3].delay, 2.00);
}

TEST_F(GameLauncherNetworkTest, RefusedConnectionsFailASeriesOfThreeThenOpenTheDialog) {
    WriteServed("/file.txt", "body");
    // The file is in place and only the server is down, so the failures come from the connection
    // and not from a missing file.
    Server().Stop();
    auto url = StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDialog());

    ExpectAFullFailedSeries(RetryLines(Lines(), url), "ConnectionError");
    EXPECT_EQ(DialogText("Title"), "网络异常");
    EXPECT_EQ(DialogText("Message"), "网络连接失败，请检查网络后重试。");
    // Until it is answered, nothing more happens.
    Engine::AdvanceSeconds(30);
    // 30 s is far longer than any wait between attempts, so a further attempt without an answer
    // would have shown up by now.
    EXPECT_EQ(FailureCount(), 3u);
    EXPECT_THAT(_bodies, IsEmpty());
}

TEST_F(GameLauncherNetworkTest, StalledRequestsEndByTheTimeoutAndFailTheSeries) {
    // Brings the limit down from the launcher's 10 s, so that three timeouts take about a second.
    platform::engine::EngineSettings::Current().testNetworkTimeoutSeconds = 0.3;
    WriteServed("/file.txt", "body");
    Server().SetFault("/file.txt", tools::Fault::Stall());
    auto url = StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDialog());

    auto lines = RetryLines(Lines(), url);
    ExpectAFullFailedSeries(lines, "ConnectionError");
    EXPECT_THAT(lines[0].error, ::testing::HasSubstr("timed out"));
    // Unlike a refused connection, a stalled one reaches the server: each of the three attempts
    // sent a request of its own.
    EXPECT_EQ(Server().RequestCount("/file.txt"), 3u);
}

// A connection that ends before the whole body has arrived has its own result kind, is retried
// like a lost connection, and hands no partial body to the success action.
TEST_F(GameLauncherNetworkTest, BodiesCutShortAreFailuresNeverSuccesses) {
    WriteServed("/file.txt", std::string(4096, 'x'));
    Server().SetFault("/file.txt", tools::Fault::Cut(100));
    auto url = StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDialog());

    ExpectAFullFailedSeries(RetryLines(Lines(), url), "DataProcessingError");
    EXPECT_THAT(_bodies, IsEmpty());
}

// `error` is the complete status line of the answer, which the launcher logs as its error text.
struct StatusCase {
    std::string name;
    std::optional<int> status;  // none: the file is missing
    std::string error;
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

class GameLauncherStatusTest : public GameLauncherNetworkTest,
                               public ::testing::WithParamInterface<StatusCase> {};

// An error status ends the series at its first attempt: one line, no wait, the dialog at once.
TEST_P(GameLauncherStatusTest, AnErrorStatusOpensTheDialogAtOnce) {
    // Without a status nothing is written, and the server itself answers 404 for the missing file.
    if (GetParam().status) {
        WriteServed("/file.txt", "body");
        Server().SetFault("/file.txt", tools::Fault::Status(*GetParam().status));
    }
    auto url = StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDialog());

    // Compares the whole log: a second attempt or a wait line would fail the test.
    EXPECT_THAT(Lines(), ElementsAre("E [GameLauncher] 网络请求失败（1/3）：" + url +
                                     "，结果：ProtocolError，错误：" + GetParam().error));
    EXPECT_EQ(Server().RequestCount("/file.txt"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, GameLauncherStatusTest,
    ::testing::Values(StatusCase{"NotFound", std::nullopt, "HTTP/1.1 404 Not Found"},
                      StatusCase{"ServerError", 500, "HTTP/1.1 500 Internal Server Error"},
                      StatusCase{"Unavailable", 503, "HTTP/1.1 503 Service Unavailable"}),
    [](const auto& info) { return info.param.name; });

// The redirect the server answers with; each row leads to the same target.
struct RedirectCase {
    std::string name;
    tools::Fault redirect;
};

void PrintTo(const RedirectCase& redirect, std::ostream* out) {
    *out << redirect.name;
}

class GameLauncherRedirectTest : public GameLauncherNetworkTest,
                                 public ::testing::WithParamInterface<RedirectCase> {};

// A version file that moved is fetched from where the redirect leads, as a browser would.
TEST_P(GameLauncherRedirectTest, AMovedFileIsFetchedFromItsNewAddress) {
    // The two files differ in content, so the delivered body shows which of them was fetched.
    WriteServed("/file.txt", "old");
    WriteServed("/moved.txt", "ver12");
    Server().SetFault("/file.txt", GetParam().redirect);
    StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDelivered());

    EXPECT_THAT(_bodies, ElementsAre("ver12"));
    // Following a redirect is part of the same attempt: it writes no failure line and causes no
    // wait.
    EXPECT_THAT(Lines(), IsEmpty());
    EXPECT_EQ(Server().RequestCount("/moved.txt"), 1u);
}

// Covers permanent and temporary redirects; all three must lead to the same result for a GET.
INSTANTIATE_TEST_SUITE_P(Redirects, GameLauncherRedirectTest,
                         ::testing::Values(RedirectCase{"Moved", tools::Fault::Redirect("/moved.txt", 301)},
                                           RedirectCase{"Found", tools::Fault::Redirect("/moved.txt", 302)},
                                           RedirectCase{"Temporary",
                                                        tools::Fault::Redirect("/moved.txt", 307)}),
                         [](const auto& info) { return info.param.name; });

// `body` is what the server holds and `fault`, if set, how it answers instead. `result` and
// `error` are the texts expected in the log.
struct FailedFetchCase {
    std::string name;
    std::string body;
    std::optional<tools::Fault> fault;
    std::string result;
    std::string error;
};

void PrintTo(const FailedFetchCase& failed, std::ostream* out) {
    *out << failed.name;
}

class GameLauncherFailedFetchTest : public GameLauncherNetworkTest,
                                    public ::testing::WithParamInterface<FailedFetchCase> {};

// Answers that cannot be used are failed attempts that say why: a series of three, then the dialog; no
// body ever reaches the success action.
TEST_P(GameLauncherFailedFetchTest, UnusableAnswersFailTheSeries) {
    WriteServed("/file.txt", GetParam().body);
    // Without a fault the body alone makes the answer unusable, as in the row that exceeds the
    // size limit.
    if (GetParam().fault)
        Server().SetFault("/file.txt", *GetParam().fault);
    auto url = StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDialog());

    auto lines = RetryLines(Lines(), url);
    ExpectAFullFailedSeries(lines, GetParam().result);
    // The shared check only asks that each attempt has some error text; the exact wording is
    // compared on the first.
    EXPECT_EQ(lines[0].error, GetParam().error);
    EXPECT_THAT(_bodies, IsEmpty());
}

// Redirects that cannot be followed count as connection errors, unlike error statuses, and so go
// through all three attempts. The oversized body has (1 << 20) + 1 = 1048577 bytes, one above the
// limit.
INSTANTIATE_TEST_SUITE_P(
    Answers, GameLauncherFailedFetchTest,
    ::testing::Values(
        FailedFetchCase{
            "RedirectToAFile", "old", tools::Fault::Redirect("file:///etc/hostname"), "ConnectionError",
            "redirect to a refused address: file:///etc/hostname (only http and https are followed)"},
        FailedFetchCase{"RedirectWithoutLocation", "old", tools::Fault::Redirect(std::nullopt, 307),
                        "ConnectionError", "redirect without a Location: HTTP/1.1 307 Temporary Redirect"},
        FailedFetchCase{"OverTheLimit", std::string((1 << 20) + 1, 'v'), std::nullopt, "DataProcessingError",
                        "answer larger than the limit of 1048576 bytes"}),
    [](const auto& info) { return info.param.name; });

TEST_F(GameLauncherNetworkTest, AVersionFileAtTheLimitArrives) {
    // Exactly 1048576 bytes, the largest body still accepted; the row OverTheLimit above has one
    // byte more.
    const std::string body(1 << 20, 'v');
    WriteServed("/file.txt", body);
    StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDelivered());
    // Comparing the sizes keeps a failure from printing a megabyte of text.
    EXPECT_EQ(_bodies.at(0).size(), body.size());
}

// An address cut at a NUL would fetch another file than the one logged: it is never sent.
TEST_F(GameLauncherNetworkTest, AnAddressHoldingANulIsNeverRequested) {
    // This is the file that an address ending at the NUL would reach, so a truncated request would
    // succeed and deliver "wrong file".
    WriteServed("/ver", "wrong file");
    // The length has to be given: built from the literal alone, the string would end before the
    // NUL and be empty.
    auto url = BaseUrl() + "/ver" + std::string("\0", 1) + "12/version.txt";
    Access().StartFetch(url, [this](const std::string& body) { _bodies.push_back(body); });
    ASSERT_TRUE(RunUntilDialog());

    auto lines = RetryLines(Lines(), url);
    ExpectAFullFailedSeries(lines, "ConnectionError");
    // The offset counts from the start of the full address, so it depends on the server's address
    // and is looked up rather than written out.
    EXPECT_EQ(
        lines[0].error,
        fmt::format("address holds a control character (0x00 at offset {}); not requested", url.find('\0')));
    // The refusal happens before anything is sent, yet it is logged and retried like any other
    // failed attempt.
    EXPECT_THAT(RequestedPaths(), IsEmpty());
    EXPECT_THAT(_bodies, IsEmpty());
}

// The test setting only shortens the launcher's 10 s limit: set to 15 s, a stalled request still fails
// after 10 s.
TEST_F(GameLauncherNetworkTest, ALongerTestTimeoutDoesNotLengthenTheLimit) {
    platform::engine::EngineSettings::Current().testNetworkTimeoutSeconds = 15;
    WriteServed("/file.txt", "body");
    Server().SetFault("/file.txt", tools::Fault::Stall());
    // Real time and not game time, because the limit applies to the actual transfer.
    const auto start = std::chrono::steady_clock::now();
    StartFetch("/file.txt");
    // One failure is enough to measure the limit; a whole series would take over 30 s.
    RunUntilFailures(1);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // The range is loose enough for a busy machine and still excludes the 15 s of the setting.
    EXPECT_GE(elapsed, 9s);
    EXPECT_LT(elapsed, 13s);
    // curl names the time it measured, which may fall a millisecond short of the limit.
    EXPECT_THAT(Lines().at(0),
                ::testing::ContainsRegex("timed out after (99[0-9][0-9]|10[0-9][0-9][0-9]) milliseconds"));
}

// A body that trickles in is no failure as long as all of it arrives within the limit; the log
// stays empty.
TEST_F(GameLauncherNetworkTest, ASlowCompleteBodyIsASuccess) {
    const std::string body(3000, 'v');
    WriteServed("/file.txt", body);
    Server().SetFault("/file.txt", tools::Fault::Slow(20ms, 500));
    StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDelivered());

    EXPECT_THAT(_bodies, ElementsAre(body));
    EXPECT_THAT(Lines(), IsEmpty());
}

TEST_F(GameLauncherNetworkTest, RecoversWithinTheSeriesAfterTwoFailures) {
    const std::string body = "ver12";
    WriteServed("/file.txt", body);
    // The fault applies to the first two requests only; the third gets the full body.
    Server().SetFault("/file.txt", tools::Fault::Cut(2).Times(2));
    auto url = StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDelivered());
    // Goes on for longer than the longest wait of 2 s, so an attempt or a delivery after the
    // success would be noticed.
    Engine::AdvanceSeconds(5);

    auto lines = RetryLines(Lines(), url);
    // Two failures, each followed by its wait. The successful third attempt writes no line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].count, 1);
    EXPECT_EQ(lines[1].kind, "wait");
    EXPECT_EQ(lines[2].count, 2);
    EXPECT_EQ(lines[3].kind, "wait");
    EXPECT_THAT(_bodies, ElementsAre(body));
    EXPECT_FALSE(IsDialogOpen());
    EXPECT_EQ(Server().RequestCount("/file.txt"), 3u);
}

// The parameter is the name of the control to press.
class GameLauncherDialogTest : public GameLauncherNetworkTest,
                               public ::testing::WithParamInterface<const char*> {};

// Each of the dialog's controls starts a new series 0.5 to 1.5 s after its action ran, counting from 1 again.
TEST_P(GameLauncherDialogTest, EveryControlStartsANewSeriesAfterAPause) {
    WriteServed("/file.txt", "body");
    Server().Stop();
    auto url = StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDialog());
    ASSERT_EQ(FailureCount(), 3u);

    // Taken before the press, so the measured span includes the close animation.
    double pressed = platform::engine::Time::GetTime();
    PressDialogButton(GetParam());
    // Failures are counted over both series: the fourth is the first one of the new series.
    double started = RunUntilFailures(4);

    // The close animation (0.2 s) runs the action; then the pause; the refused attempt itself takes frames.
    EXPECT_GE(started - pressed, 0.2 + 0.5);
    // The bounds are 0.2 + 0.5 = 0.7 s and 0.2 + 1.5 + 0.5 = 2.2 s; the last 0.5 s is the
    // allowance for the attempt itself.
    EXPECT_LE(started - pressed, 0.2 + 1.5 + 0.5);
    auto lines = RetryLines(Lines(), url);
    // The first series takes up indexes 0 to 4. The pause after the dialog writes no wait line, so
    // index 5 is already the new series' first failure.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[5].kind, "failure");
    EXPECT_EQ(lines[5].count, 1);
    // The network stays down: the dialog comes back after the new series.
    ASSERT_TRUE(RunUntilDialog());
    // Three from each series: the second one ran to its end before the dialog returned.
    EXPECT_EQ(FailureCount(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Controls, GameLauncherDialogTest, ::testing::Values("Confirm", "Cancel", "Close"));

// The server comes back while the dialog is open: nothing is fetched until the dialog is answered.
TEST_F(GameLauncherNetworkTest, RecoversOnlyAfterTheDialogWasAnswered) {
    WriteServed("/file.txt", "ver12");
    Server().Stop();
    StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDialog());
    Server().Start();
    Engine::AdvanceSeconds(10);
    // The refused attempts never reached the server, so its count starts at zero and shows any
    // fetch made while the dialog is open.
    EXPECT_EQ(Server().RequestCount("/file.txt"), 0u);

    PressDialogButton("Confirm");
    ASSERT_TRUE(RunUntilDelivered());
    EXPECT_THAT(_bodies, ElementsAre("ver12"));
    // Still the three from before the dialog: the first attempt of the new series succeeded.
    EXPECT_EQ(FailureCount(), 3u);
    EXPECT_FALSE(IsDialogOpen());
}

// The error comes from the code that receives the body, not from the network. It is logged with
// its own message, is not treated as a failed attempt and causes no retry, hence the single
// request.
TEST_F(GameLauncherNetworkTest, AnErrorOfTheSuccessActionEndsTheFetchAndReleasesItsRequest) {
    WriteServed("/file.txt", "body");
    Access().StartFetchThatThrows(BaseUrl() + "/file.txt");
    ASSERT_TRUE(Engine::RunUntil([this] { return HasLine("E the action failed"); }));
    // The request must be released although the action left by an exception.
    EXPECT_FALSE(platform::net::HttpClient::Instance().HasPendingWork());
    EXPECT_EQ(Server().RequestCount("/file.txt"), 1u);
}

TEST_F(GameLauncherNetworkTest, DestroyingTheLauncherDisposesTheRequestInFlight) {
    WriteServed("/file.txt", "body");
    Server().SetFault("/file.txt", tools::Fault::Stall());
    StartFetch("/file.txt");
    // Waits until the server has seen the request, so that the launcher is destroyed in the middle
    // of a transfer and not before it.
    ASSERT_TRUE(Engine::RunUntil([this] { return Server().RequestCount("/file.txt") == 1; }));
    ASSERT_TRUE(platform::net::HttpClient::Instance().HasPendingWork());

    platform::engine::EngineObject::Destroy(_object);
    // Checked without running a frame in between: the request is gone by the time Destroy returns.
    EXPECT_FALSE(platform::net::HttpClient::Instance().HasPendingWork());
    // Gives a late answer time to arrive; none may reach the success action.
    Engine::AdvanceSeconds(1);
    EXPECT_THAT(_bodies, IsEmpty());
}

// The dialog's actions may outlive the launcher: answering it then does nothing.
TEST_F(GameLauncherNetworkTest, AnsweringTheDialogAfterTheLauncherIsGoneIsHarmless) {
    Server().Stop();
    StartFetch("/file.txt");
    ASSERT_TRUE(RunUntilDialog());
    platform::engine::EngineObject::Destroy(_object);
    PressDialogButton("Confirm");
    // Longer than the close animation and the longest pause together, 0.2 + 1.5 = 1.7 s, so a new
    // series would have begun and logged its fourth failure.
    Engine::AdvanceSeconds(3);
    EXPECT_EQ(FailureCount(), 3u);
}

// The defaults describe an Android release build with base version 1.0.0, and a row names only
// what differs. Designated initializers must follow the order of the fields, which matters when
// one is added.
struct AddressCase {
    std::string name;
    platform::engine::RuntimePlatform platform = platform::engine::RuntimePlatform::Android;
    bool debugBuild = false;
    bool grayTest = false;
    std::optional<std::string> buildConfig = R"({"BaseVersion": "1.0.0"})";
    std::string rootSuffix;  // after the server's address
    std::string address;     // after the server's address, without the time suffix
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << c.name;
}

// Built on the plain fixture, because the platform, the build type and the marker have to be in
// place before the launcher is created.
class GameLauncherAddressTest : public LauncherFixture, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(GameLauncherAddressTest, ThePointerFileAddressFollowsTheLayout) {
    const auto& addressCase = GetParam();
    auto& settings = platform::engine::EngineSettings::Current();
    // Set before the launcher exists, so that nothing it reads while starting comes from another
    // layout.
    settings.platform = addressCase.platform;
    settings.isDebugBuild = addressCase.debugBuild;
    if (addressCase.grayTest)
        WriteGrayTestMarker();
    // Created before the build configuration exists, so that its own boot ends at once.
    auto object = GameObject::Create("GameLauncher");
    GameLauncherTestAccess launcher(*object->AddComponent<GameLauncher>());
    if (addressCase.buildConfig)
        WriteBuildConfig(*addressCase.buildConfig);
    // Replaces the root with the local server's address; the rest of the address is what the test
    // checks.
    launcher.SetVersionPath(BaseUrl() + addressCase.rootSuffix);

    // The suffix is the time in seconds at the call. Clock readings before and after both calls
    // enclose it without a fixed tolerance.
    auto before = std::time(nullptr);
    auto first = launcher.GetVersionLinkUrl();
    auto second = launcher.GetVersionLinkUrl();
    auto after = std::time(nullptr);

    for (const auto& url : {first, second}) {
        auto query = url.find("?t=");
        // Fatal, because the position is used to cut the address below.
        ASSERT_NE(query, std::string::npos) << url;
        EXPECT_EQ(url.substr(0, query), BaseUrl() + addressCase.address);
        // Skips the three characters of "?t=".
        auto seconds = std::stoll(url.substr(query + 3));
        EXPECT_GE(seconds, before);
        EXPECT_LE(seconds, after);
    }
    // The address was asked for twice, yet the detection is logged once for the launcher's
    // lifetime in this test.
    std::size_t detectionLines = 0;
    for (const auto& line : Lines())
        detectionLines += line == "I [GameLauncher] 检测到 grayTest 文件，开启灰度测试";
    EXPECT_EQ(detectionLines, addressCase.grayTest ? 1u : 0u);
}

// `make` gets the path where the marker would be and puts there whatever the case needs, or
// nothing.
struct MarkerCase {
    std::string name;
    std::function<void(const fs::path&)> make;
    bool grayTest;
};

void PrintTo(const MarkerCase& marker, std::ostream* out) {
    *out << marker.name;
}

class GameLauncherGrayTestMarkerTest : public LauncherFixture,
                                       public ::testing::WithParamInterface<MarkerCase> {};

// Only a regular file named "grayTest" is the marker; its content plays no part.
TEST_P(GameLauncherGrayTestMarkerTest, OnlyARegularFileSwitchesTheModeOn) {
    // The data folder has to exist first, as the cases create only the last part of the path.
    fs::create_directories(DataFolder());
    GetParam().make(DataFolder() / "grayTest");
    auto object = GameObject::Create("GameLauncher");
    GameLauncherTestAccess launcher(*object->AddComponent<GameLauncher>());

    // The mode and its log line must agree: a folder of that name yields neither.
    EXPECT_EQ(launcher.GetIsGrayTest(), GetParam().grayTest);
    EXPECT_EQ(HasLine("I [GameLauncher] 检测到 grayTest 文件，开启灰度测试"), GetParam().grayTest);
}

// The text "0" still switches the mode on, as the content is not read as a flag. A file of the
// right name inside a folder of that name does not count.
INSTANTIATE_TEST_SUITE_P(
    Markers, GameLauncherGrayTestMarkerTest,
    ::testing::Values(MarkerCase{"EmptyFile", [](const fs::path& path) { std::ofstream{path}; }, true},
                      MarkerCase{"FileWithText", [](const fs::path& path) { std::ofstream{path} << "0"; },
                                 true},
                      MarkerCase{"Folder", [](const fs::path& path) { fs::create_directory(path); }, false},
                      MarkerCase{"FolderWithAFile",
                                 [](const fs::path& path) {
                                     fs::create_directory(path);
                                     std::ofstream{path / "grayTest"};
                                 },
                                 false},
                      MarkerCase{"Nothing", [](const fs::path&) {}, false}),
    [](const auto& info) { return info.param.name; });

using platform::engine::RuntimePlatform;
// The tail shared by the release layouts with base version 1.0.0; rows with another build type,
// version or tree spell theirs out.
const std::string Pointer = "/com.fensdk.trelk.a1/Release/AARes/baseVersion1.0.0.txt";

// A missing configuration and an empty version both fall back to 1.0.0, while " 2.0 " keeps its
// spaces. A slash at the end of the root is not doubled. The gray-test tree replaces the platform,
// build type and resource folders.
INSTANTIATE_TEST_SUITE_P(
    Layouts, GameLauncherAddressTest,
    ::testing::Values(
        AddressCase{.name = "AndroidRelease", .rootSuffix = "/zub", .address = "/zub/Android" + Pointer},
        AddressCase{
            .name = "RootWithTrailingSlash", .rootSuffix = "/zub/", .address = "/zub/Android" + Pointer},
        AddressCase{.name = "IosDebug",
                    .platform = RuntimePlatform::IPhonePlayer,
                    .debugBuild = true,
                    .rootSuffix = "/zub",
                    .address = "/zub/iOS/com.fensdk.trelk.a1/Develop/AARes/baseVersion1.0.0.txt"},
        AddressCase{.name = "WebGL",
                    .platform = RuntimePlatform::WebGLPlayer,
                    .rootSuffix = "/zub",
                    .address = "/zub/WebGL" + Pointer},
        AddressCase{.name = "DesktopCountsAsAndroid",
                    .platform = RuntimePlatform::LinuxPlayer,
                    .rootSuffix = "/zub",
                    .address = "/zub/Android" + Pointer},
        AddressCase{.name = "GrayTestTreeHasNoPlatformOrBuildType",
                    .grayTest = true,
                    .rootSuffix = "/zub",
                    .address = "/zub/GrayTest/com.fensdk.trelk.a1/baseVersion1.0.0.txt"},
        AddressCase{.name = "BaseVersionFromTheBuildConfig",
                    .buildConfig = R"({"BaseVersion": "2.3.4"})",
                    .rootSuffix = "/zub",
                    .address = "/zub/Android/com.fensdk.trelk.a1/Release/AARes/baseVersion2.3.4.txt"},
        AddressCase{.name = "BaseVersionUntrimmed",
                    .buildConfig = R"({"BaseVersion": " 2.0 "})",
                    .rootSuffix = "/zub",
                    .address = "/zub/Android/com.fensdk.trelk.a1/Release/AARes/baseVersion 2.0 .txt"},
        AddressCase{.name = "EmptyBaseVersion",
                    .buildConfig = R"({"BaseVersion": ""})",
                    .rootSuffix = "/zub",
                    .address = "/zub/Android" + Pointer},
        AddressCase{.name = "NoBuildConfig",
                    .buildConfig = std::nullopt,
                    .rootSuffix = "/zub",
                    .address = "/zub/Android" + Pointer}),
    [](const auto& info) { return info.param.name; });

// Every attempt and every series of one fetch asks for the same address, time suffix included.
TEST_F(LauncherFixture, EverySeriesOfOneFetchUsesTheSameTimeSuffix) {
    // The configuration exists, so the boot gets past stage 1, but it names no version and the
    // address falls back to 1.0.0.
    WriteBuildConfig("{}");
    LoadFirstScene();
    ASSERT_TRUE(platform::engine::Engine::RunUntil([] { return IsDialogOpen(); }));
    PressDialogButton("Cancel");
    // The version file is not served, so each series ends at its first error status: two requests
    // mean two series.
    ASSERT_TRUE(platform::engine::Engine::RunUntil([this] { return Server().Requests().size() == 2; }));

    auto requests = Server().Requests();
    // The second series starts at least 0.7 s after the press, so a suffix computed anew could
    // differ. Equal targets show that the address is kept for the whole fetch.
    EXPECT_EQ(requests[0].target, requests[1].target);
    EXPECT_THAT(requests[0].target,
                ::testing::MatchesRegex(std::string(Tree) + R"(/baseVersion1\.0\.0\.txt\?t=[0-9]+)"));
}

}  // namespace
}  // namespace launcher_test
