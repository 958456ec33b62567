/*
 * Checks the SQLite preference store on real files: exact values, what a save keeps, what happens
 * to a bad file and what is left after a writer is killed. A test often writes through one
 * PreferenceStore, lets it go out of scope and opens another on the same folder, since the second
 * one shows what reached the disk. Helpers set and check one entry at a time for each kind of
 * value, and log lines are captured where an error is expected or ruled out. The last test forks a
 * writer process and kills it again and again.
 */
#include "engine/PreferenceStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <variant>

#include <fmt/format.h>

#include "engine/WorkerPool.h"
#include "support/LogCapture.h"

namespace platform::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
    }
    void TearDown() override { fs::remove_all(_folder); }

    fs::path File() const { return _folder / PreferenceStore::FileName; }

    // Names of the kept copies of bad store files.
    std::vector<std::string> KeptFiles() const {
        std::vector<std::string> names;
        for (auto& entry : fs::directory_iterator(_folder))
            if (entry.path().filename().string().starts_with("prefs.sqlite.corrupt-"))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path _folder;
};

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// "prefs.sqlite.corrupt-" followed by yyyyMMdd_HHmmss.
bool IsTimeStamped(const std::string& name) {
    const std::string prefix = "prefs.sqlite.corrupt-";
    // The std::min keeps substr from throwing for a name shorter than the prefix. A right stamp
    // has 15 characters: eight digits for the date, an underscore at index 8 and six digits for
    // the time.
    std::string stamp = name.substr(std::min(prefix.size(), name.size()));
    if (!name.starts_with(prefix) || stamp.size() != 15 || stamp[8] != '_')
        return false;
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(stamp[i])))
            return false;
    return true;
}

using Value = std::variant<std::string, std::int32_t, float>;

struct Entry {
    std::string key;
    Value value;
};

// Keys and values at the edges of what the store must keep exactly.
const std::vector<Entry>& Entries() {
    // The s suffix keeps everything up to the closing quote. Without it the text would stop at the
    // first zero byte, and the key "binary\0key" would shrink to "binary".
    static const std::vector<Entry> entries = {
        {"", "value of the empty key"s},
        {"empty text", ""s},
        {"版本目录", "Android/1.2.3 ✓"s},
        {"binary\0key"s, "\0\xff\xfe zero and invalid UTF-8\0"s},
        {"large text", std::string(100000, 'x')},
        {"int zero", std::int32_t{0}},
        {"int minus one", std::int32_t{-1}},
        {"int min", std::numeric_limits<std::int32_t>::min()},
        {"int max", std::numeric_limits<std::int32_t>::max()},
        {"float", 1.1f},
        {"float negative zero", -0.0f},
        {"float denormal", std::numeric_limits<float>::denorm_min()},
        {"float max", std::numeric_limits<float>::max()},
        {"float infinity", -std::numeric_limits<float>::infinity()},
        {"float nan", std::numeric_limits<float>::quiet_NaN()},
    };
    return entries;
}

// No entry in the tests holds one of these defaults, so a getter that returns one has found no
// value of its kind.
const std::string TextDefault = "default";
constexpr std::int32_t IntDefault = -77;
constexpr float FloatDefault = 7.5f;

// The value comes back from the getter of its own kind, bit for bit; the other
// getters give their defaults.
void ExpectHolds(const PreferenceStore& store, const Entry& entry) {
    SCOPED_TRACE("key \"" + entry.key + "\"");
    EXPECT_TRUE(store.HasKey(entry.key));
    // Just one of the three pointers is set. An entry with int 5 must read as text "default", int
    // 5 and float 7.5.
    auto* text = std::get_if<std::string>(&entry.value);
    auto* integer = std::get_if<std::int32_t>(&entry.value);
    auto* number = std::get_if<float>(&entry.value);
    EXPECT_EQ(store.GetString(entry.key, TextDefault), text ? *text : TextDefault);
    EXPECT_EQ(store.GetInt(entry.key, IntDefault), integer ? *integer : IntDefault);
    // Compares bits because == is wrong for two of the entries: a NaN never equals itself, and
    // -0.0f equals 0.0f although the bits differ.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat(entry.key, FloatDefault)),
              std::bit_cast<std::uint32_t>(number ? *number : FloatDefault));
}

void ExpectMissing(const PreferenceStore& store, std::string_view key) {
    SCOPED_TRACE(fmt::format("key \"{}\"", key));
    EXPECT_FALSE(store.HasKey(key));
    EXPECT_EQ(store.GetString(key, TextDefault), TextDefault);
    EXPECT_EQ(store.GetInt(key, IntDefault), IntDefault);
    EXPECT_EQ(store.GetFloat(key, FloatDefault), FloatDefault);
}

void Set(PreferenceStore& store, const Entry& entry) {
    std::visit(
        [&](auto& value) {
            using T = std::decay_t<decltype(value)>;
            // entry is const, so the deduced type is a const reference; decay strips both before
            // the comparison. if constexpr compiles just the matching setter for each kind, which
            // leaves float for the last branch.
            if constexpr (std::is_same_v<T, std::string>)
                store.SetString(entry.key, value);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                store.SetInt(entry.key, value);
            else
                store.SetFloat(entry.key, value);
        },
        entry.value);
}

TEST_F(PreferenceStoreTest, KeepsEveryKindExactlyInMemoryAndAcrossReopen) {
    LogCapture capture;
    {
        PreferenceStore store(_folder);
        ExpectMissing(store, "never written");
        for (auto& entry : Entries())
            Set(store, entry);
        // All entries are set before the first is checked, so one key overwriting another would
        // show.
        for (auto& entry : Entries())
            ExpectHolds(store, entry);
        EXPECT_TRUE(store.Save());
    }
    PreferenceStore reopened(_folder);
    for (auto& entry : Entries())
        ExpectHolds(reopened, entry);
    ExpectMissing(reopened, "never written");
    EXPECT_EQ(capture.Texts(LogLevel::Error), std::vector<std::string>{});
}

TEST_F(PreferenceStoreTest, AValueOfAnotherKindReplacesTheOldOne) {
    {
        PreferenceStore store(_folder);
        store.SetInt("k", 5);
        // Saved as an int first, so the string has to replace a value in the file and not just one
        // in memory.
        store.Save();
        store.SetString("k", "five");
        ExpectHolds(store, {"k", "five"s});
        store.SetFloat("k", 5.5f);
        ExpectHolds(store, {"k", 5.5f});
        store.SetInt("k", 6);
        store.SetString("k", "six");
        store.Save();
    }
    PreferenceStore reopened(_folder);
    ExpectHolds(reopened, {"k", "six"s});
}

TEST_F(PreferenceStoreTest, DeletesOneKeyOrAllOfThemDurably) {
    {
        PreferenceStore store(_folder);
        for (auto& entry : Entries())
            Set(store, entry);
        store.Save();

        store.DeleteKey("int max");
        // Deleting a key that does not exist is allowed and changes nothing.
        store.DeleteKey("no such key");
        ExpectMissing(store, "int max");
        ExpectHolds(store, Entries().front());
        store.Save();
    }
    {
        PreferenceStore store(_folder);
        ExpectMissing(store, "int max");
        ExpectHolds(store, Entries().front());

        // Keys set after DeleteAll belong to the same save.
        store.DeleteAll();
        store.SetInt("after", 1);
        store.SetString("int max", "back");
        for (auto& entry : Entries())
            if (entry.key != "int max")
                ExpectMissing(store, entry.key);
        store.Save();
    }
    PreferenceStore reopened(_folder);
    for (auto& entry : Entries())
        if (entry.key != "int max")
            ExpectMissing(reopened, entry.key);
    ExpectHolds(reopened, {"after", std::int32_t{1}});
    ExpectHolds(reopened, {"int max", "back"s});
}

TEST_F(PreferenceStoreTest, ChangesWithoutSaveAreLostOnReopen) {
    {
        PreferenceStore store(_folder);
        store.SetString("saved", "first");
        store.SetInt("deleted later", 3);
        store.Save();
        // Three kinds of unsaved change: a new value over a saved one, a new key and a deletion.
        // Each must be gone after the reopen.
        store.SetString("saved", "second");
        store.SetString("unsaved", "x");
        store.DeleteKey("deleted later");
    }
    {
        PreferenceStore store(_folder);
        ExpectHolds(store, {"saved", "first"s});
        ExpectHolds(store, {"deleted later", std::int32_t{3}});
        ExpectMissing(store, "unsaved");
        store.DeleteAll();
    }
    PreferenceStore reopened(_folder);
    ExpectHolds(reopened, {"saved", "first"s});
}

// Setting a key to the very value it holds is no change: a Save of only such writes touches no file. A
// value with other bits is a change, -0 after 0 among them.
TEST_F(PreferenceStoreTest, ValuesSetAgainUnchangedAreNotWrittenAgain) {
    {
        PreferenceStore store(_folder);
        store.SetFloat("zero", 0.0f);
        store.SetString("text", "a");
        ASSERT_TRUE(store.Save());
    }
    // SQLite appends commits to this write-ahead log, so its size tells whether Save wrote
    // anything.
    const fs::path log = _folder / "prefs.sqlite-wal";
    PreferenceStore store(_folder);
    auto logSize = [&] { return fs::exists(log) ? fs::file_size(log) : 0; };
    // Measured after opening, so that bytes written by the open itself are not taken for a save.
    const auto before = logSize();
    store.SetString("text", "a");
    store.SetFloat("zero", 0.0f);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(logSize(), before);

    // 0.0f == -0.0f is true, so a store comparing values with == would drop this write.
    store.SetFloat("zero", -0.0f);
    ASSERT_TRUE(store.Save());
    EXPECT_GT(logSize(), before);
    PreferenceStore reopened(_folder);
    ExpectHolds(reopened, {"zero", -0.0f});
    ExpectHolds(reopened, {"text", "a"s});
}

// The log is started through a connection of its own, which must leave the
// log to the store: what the store saves next is in the file's log at once,
// for a new store and for one opened again alike.
TEST_F(PreferenceStoreTest, SavesAfterTheLogStartedAreInTheLogAtOnce) {
    for (const char* value : {"new store", "opened again"}) {
        SCOPED_TRACE(value);
        // The first pass creates the store and the second finds its file, because the folder is
        // not cleared in between.
        PreferenceStore store(_folder);
        store.StartLog();
        store.SetString("k", value);
        ASSERT_TRUE(store.Save());
        // Read while the store is still open, before its close folds the log in.
        PreferenceStore reader(_folder);
        ExpectHolds(reader, {"k", std::string(value)});
    }
}

TEST_F(PreferenceStoreTest, ALargeLogIsFoldedIntoTheFileWhileTheStoreGoesOn) {
    LogCapture capture;
    // 8 << 20 is 8,388,608 bytes, one save big enough to set off the checkpoint.
    const std::string large(8 << 20, 'x');
    {
        PreferenceStore store(_folder);
        store.SetString("large", large);
        ASSERT_TRUE(store.Save());
        // Without the wait the size check could come before the checkpoint. A file larger than the
        // value must contain it, so the data is then no longer in the log alone.
        WorkerPool::WaitUntilIdle();
        // The checkpoint ran on the pool, the store still open.
        EXPECT_GT(fs::file_size(File()), large.size());
        store.SetInt("after", 1);
        EXPECT_TRUE(store.Save());
    }
    PreferenceStore reopened(_folder);
    ExpectHolds(reopened, {"large", large});
    ExpectHolds(reopened, {"after", std::int32_t{1}});
    EXPECT_EQ(capture.Texts(LogLevel::Error), std::vector<std::string>{});
}

// Puts something that is not a usable store where the store file goes.
struct BadFile {
    std::string name;
    std::function<void(const fs::path& file)> make;
};

void MakeStoreWithManyPages(const fs::path& folder) {
    PreferenceStore store(folder);
    // 200 values of 1000 characters make about 200,000 bytes, so the middle of the file lies far
    // behind its first page. The store closes on return, so callers change a finished file.
    for (int i = 0; i < 200; ++i)
        store.SetString(fmt::format("key{}", i), std::string(1000, 'a' + i % 26));
    store.Save();
}

void MakeForeignDatabase(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // A valid SQLite file, but with a table that is not the store's, so it must be told by its
    // contents and not by its format.
    sqlite3_exec(db, "CREATE TABLE settings(name TEXT, value TEXT); INSERT INTO settings VALUES('a', 'b');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

const std::vector<BadFile> BadFiles = {
    {"garbage", [](const fs::path& file) { WriteBytes(file, std::string(5000, '\x5a') + "not a database"); }},
    {"zero length", [](const fs::path& file) { WriteBytes(file, ""); }},
    {"header only",
     [](const fs::path& file) {
         MakeStoreWithManyPages(file.parent_path());
         // 100 bytes is the size of the SQLite file header, so the start is whole and everything
         // after it is missing.
         fs::resize_file(file, 100);
     }},
    {"truncated",
     [](const fs::path& file) {
         MakeStoreWithManyPages(file.parent_path());
         fs::resize_file(file, fs::file_size(file) / 2);
     }},
    {"damaged page",
     [](const fs::path& file) {
         MakeStoreWithManyPages(file.parent_path());
         std::string bytes = ReadBytes(file);
         // Overwrites 4096 bytes from the middle on and leaves the start alone, so the file still
         // begins like a sound database.
         for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4096; ++i)
             bytes[i] = '\x7f';
         WriteBytes(file, bytes);
     }},
    {"another schema", MakeForeignDatabase},
    {"directory",
     [](const fs::path& file) {
         // A directory cannot be read as bytes, so the file inside it shows that the move kept the
         // contents.
         fs::create_directory(file);
         WriteBytes(file / "inside", "kept");
     }},
};

TEST_F(PreferenceStoreTest, MovesABadFileAsideAndStartsEmpty) {
    for (auto& bad : BadFiles) {
        SCOPED_TRACE(bad.name);
        fs::remove_all(_folder);
        fs::create_directory(_folder);
        bad.make(File());
        bool wasDirectory = fs::is_directory(File());
        std::string original = wasDirectory ? "" : ReadBytes(File());

        LogCapture capture;
        {
            PreferenceStore store(_folder);
            auto kept = KeptFiles();
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_TRUE(IsTimeStamped(kept[0])) << kept[0];
            fs::path aside = _folder / kept[0];
            if (wasDirectory)
                EXPECT_EQ(ReadBytes(aside / "inside"), "kept");
            else
                EXPECT_EQ(ReadBytes(aside), original);

            auto errors = capture.Texts(LogLevel::Error);
            ASSERT_EQ(errors.size(), 1u);
            // The reason in the brackets differs from case to case, so only the text on both sides
            // of it is compared.
            EXPECT_TRUE(errors[0].starts_with("[PreferenceStore] " + File().string() +
                                              " is not a preference store ("))
                << errors[0];
            EXPECT_TRUE(
                errors[0].ends_with("); moved it to " + aside.string() + " and started an empty store"))
                << errors[0];

            // Three of the cases start from a real store holding "key0"; missing here means that
            // nothing was carried over from the bad file.
            ExpectMissing(store, "key0");
            store.SetString("key0", "fresh");
            EXPECT_TRUE(store.Save());
        }
        PreferenceStore reopened(_folder);
        ExpectHolds(reopened, {"key0", "fresh"s});
        EXPECT_EQ(KeptFiles().size(), 1u);
        EXPECT_EQ(capture.Texts(LogLevel::Error).size(), 1u);
    }
}

TEST_F(PreferenceStoreTest, KeepsEveryBadFileWhenTwoGoBadInTheSameSecond) {
    LogCapture capture;
    WriteBytes(File(), "first bad file");
    { PreferenceStore store(_folder); }
    // The second open follows at once, normally within the same second, so the time alone cannot
    // tell the two copies apart.
    WriteBytes(File(), "second bad file");
    { PreferenceStore store(_folder); }
    auto kept = KeptFiles();
    ASSERT_EQ(kept.size(), 2u);
    // Compared by contents, as the order of the names need not be the order in which the files
    // went bad.
    std::vector<std::string> contents = {ReadBytes(_folder / kept[0]), ReadBytes(_folder / kept[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad file", "second bad file"}));
}

TEST_F(PreferenceStoreTest, WorksInMemoryWhenNoFileCanBeCreated) {
    // A folder below a regular file can never be created, even as root.
    WriteBytes(_folder / "plain file", "");
    fs::path folder = _folder / "plain file" / "data";

    LogCapture capture;
    PreferenceStore store(folder);
    auto errors = capture.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("[PreferenceStore] cannot create the folder " + folder.string() + " ("))
        << errors[0];
    EXPECT_TRUE(errors[0].ends_with("); preferences are kept in memory only")) << errors[0];

    store.SetInt("k", 4);
    ExpectHolds(store, {"k", std::int32_t{4}});
    capture.Clear();
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(capture.Texts(LogLevel::Error),
              std::vector<std::string>{"[PreferenceStore] cannot save " + (folder / "prefs.sqlite").string() +
                                       ": the store is not open; preferences are kept in memory only"});
    // A failed save must not cost the values held in memory.
    ExpectHolds(store, {"k", std::int32_t{4}});
}

// The crash test: a child process writes numbered generations of values and
// saves each one, and is killed at random moments. Every reopen must find
// exactly one whole generation, never older than the last one reported saved.
constexpr int TextKeys = 6;

// Each value is worked out from the generation number, so a mix of two saves shows. Generation 27
// gives 6000 times 'b' (27 % 26 is 1) followed by "27", "float1" as 27.25 and no "even" key.
void WriteGeneration(PreferenceStore& store, std::int32_t generation) {
    store.SetInt("generation", generation);
    for (int i = 0; i < TextKeys; ++i) {
        // Several pages per value, so that a save spans many writes.
        store.SetString(
            fmt::format("text{}", i),
            std::string(6000, static_cast<char>('a' + generation % 26)) + std::to_string(generation));
        store.SetFloat(fmt::format("float{}", i), static_cast<float>(generation) + 0.25f * i);
    }
    // Alternates between setting and deleting a key, so that deletions too must land in the same
    // save as the rest.
    if (generation % 2 == 0)
        store.SetInt("even", generation);
    else
        store.DeleteKey("even");
}

// The generation the store holds (0 when empty), after checking that every key
// belongs to it.
std::int32_t SavedGeneration(const PreferenceStore& store) {
    if (!store.HasKey("generation")) {
        for (int i = 0; i < TextKeys; ++i)
            EXPECT_FALSE(store.HasKey(fmt::format("text{}", i)));
        return 0;
    }
    std::int32_t generation = store.GetInt("generation", -1);
    for (int i = 0; i < TextKeys; ++i) {
        EXPECT_EQ(store.GetString(fmt::format("text{}", i), ""),
                  std::string(6000, static_cast<char>('a' + generation % 26)) + std::to_string(generation));
        EXPECT_EQ(store.GetFloat(fmt::format("float{}", i), -1.0f),
                  static_cast<float>(generation) + 0.25f * i);
    }
    // -1 stands for a missing key here, as generations count up from 1.
    EXPECT_EQ(store.GetInt("even", -1), generation % 2 == 0 ? generation : -1);
    return generation;
}

// `startLog`: as the player's early open does, so that its unsynced start of
// the log is cut short too.
[[noreturn]] void RunWriter(const fs::path& folder, int reportFd, bool startLog) {
    PreferenceStore store(folder);
    if (startLog)
        store.StartLog();
    // Goes on from the stored number, so generations keep rising from round to round until the
    // folder is cleared.
    std::int32_t generation = store.GetInt("generation", 0);
    for (;;) {
        WriteGeneration(store, ++generation);
        // _exit ends the child without the exit handlers and cleanup it inherited from the test
        // process. Codes 3 and 4 tell a failed save from a failed report.
        if (!store.Save())
            ::_exit(3);
        // Reports only after Save has succeeded, so a number in the pipe stands for a finished
        // save. So few bytes go into a pipe in one piece, and the reader never gets half a number.
        if (::write(reportFd, &generation, sizeof generation) != sizeof generation)
            ::_exit(4);
    }
}

TEST_F(PreferenceStoreTest, AKilledWriterLeavesExactlyTheLastSavedGeneration) {
    unsigned start = std::random_device{}();
    // Put into the trace so that the delays of a failed run can be drawn again.
    SCOPED_TRACE(fmt::format("random start {}", start));
    std::mt19937 random(start);
    std::uniform_int_distribution<int> delayMicroseconds(0, 40000);
    std::uniform_int_distribution<int> shortDelayMicroseconds(0, 3000);
    LogCapture capture;

    std::int32_t stored = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(fmt::format("round {}", round));
        // Some rounds start without a store, to cut its creation short too.
        bool fromScratch = round % 5 == 0;
        if (fromScratch) {
            fs::remove_all(_folder);
            stored = 0;
        }
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // Never returns, so the child cannot run on into the parent's half of the test.
            RunWriter(_folder, fds[1], round % 2 == 1);
        }
        ::close(fds[1]);
        std::int32_t reported = stored;
        std::int32_t generation;
        // Rounds from scratch are killed at any moment, their first save or the
        // creation of the file included; the others only once the writer has
        // reported a save of its own, so that progress never hangs on timing.
        bool savedOnce = fromScratch;
        if (fromScratch) {
            std::this_thread::sleep_for(std::chrono::microseconds(shortDelayMicroseconds(random)));
        } else if (::read(fds[0], &generation, sizeof generation) == sizeof generation) {
            reported = generation;
            savedOnce = true;
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, along with its hold on the store file, before the
        // folder is opened here.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(savedOnce) << "the writer ended before its first save: " << status;
        // SIGKILL must be the cause of death; a writer that ended with code 3 or 4 fails here.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "writer stopped by itself: " << status;

        // Collects the reports still in the pipe. The parent has closed its own write end and the
        // child is dead, so read gives 0 once the pipe is empty and the loop ends.
        while (::read(fds[0], &generation, sizeof generation) == sizeof generation)
            reported = generation;
        ::close(fds[0]);

        PreferenceStore store(_folder);
        // If 12 was the last report, the store may hold 12, or 13 when the kill fell between the
        // commit and the report; 11 or 14 fails.
        std::int32_t found = SavedGeneration(store);
        // The save after the last report may have committed before the kill.
        EXPECT_TRUE(found == reported || found == reported + 1)
            << "found " << found << ", reported " << reported;
        stored = found;
        // Ends at the first bad round, so that later rounds do not bury it or build on its folder.
        if (HasFailure())
            break;
    }
    EXPECT_GT(stored, 0) << "no generation was ever saved";
    // An interrupted save or creation must not be taken for a bad file, which would log an error.
    EXPECT_EQ(capture.Texts(LogLevel::Error), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform::engine
