// The assembly_signer executable, run as a child process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;
using ::testing::HasSubstr;

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadText(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

class AssemblySignerMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep runs at the same time apart. Removing the folder
        // first clears what an aborted run with the same name may have left.
        _folder = fs::path(::testing::TempDir()) /
                  ("assembly_signer_" + std::to_string(getpid()) + "_" + test->name());
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }

    struct Run {
        // Stays -1 when the signer did not exit by itself, a value that no test expects.
        int exitCode = -1;
        std::vector<std::string> errors;
    };
    // Runs the signer to its end: its exit code and its lines on standard error.
    static Run Signer(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), ASSEMBLY_SIGNER_EXECUTABLE);
        ChildProcess signer(std::move(arguments));
        Run run;
        // Collects the lines before waiting for the end; the loop stops as soon as ReadLine gives
        // none.
        while (auto line = signer.ReadLine(10s))
            run.errors.push_back(*line);
        auto status = signer.Wait(10s);
        EXPECT_TRUE(status && WIFEXITED(*status)) << "the signer did not end";
        if (status && WIFEXITED(*status))
            run.exitCode = WEXITSTATUS(*status);
        return run;
    }
    // Writes the key pair to the fixture's two paths; `extra` adds options such as --force at the
    // end.
    Run Keygen(std::vector<std::string> extra = {}) const {
        std::vector<std::string> arguments = {"keygen", "--private", Private().string(), "--public-hex",
                                              Public().string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return Signer(std::move(arguments));
    }
    fs::path Private() const { return _folder / "key.pem"; }
    fs::path Public() const { return _folder / "key.hex"; }

    fs::path _folder;
};

TEST_F(AssemblySignerMainTest, KeygenKeepsAnExistingKeyUnlessForced) {
    ASSERT_EQ(Keygen().exitCode, 0);
    const std::string key = ReadText(Private());
    const std::string hex = ReadText(Public());
    EXPECT_THAT(key, HasSubstr("PRIVATE KEY"));
    EXPECT_EQ(hex.size(), 65u);

    auto refused = Keygen();
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.errors, ::testing::ElementsAre("assembly_signer: " + Private().string() +
                                                       " exists; pass --force to replace the key"));
    // A refusal must leave both files byte for byte as they were.
    EXPECT_EQ(ReadText(Private()), key);
    EXPECT_EQ(ReadText(Public()), hex);

    // The public half alone is a key too.
    fs::remove(Private());
    // With the public file still there, keygen must refuse again and must not leave a new private
    // key that would not match it.
    EXPECT_EQ(Keygen().exitCode, 1);
    EXPECT_FALSE(fs::exists(Private()));

    EXPECT_EQ(Keygen({"--force"}).exitCode, 0);
    // A changed public key shows that --force made a new pair and did not just rewrite the old
    // one.
    EXPECT_NE(ReadText(Public()), hex);
    // The mask keeps the read, write and execute bits, which must be exactly 0600: nobody but the
    // owner may read the private key.
    EXPECT_EQ(fs::status(Private()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AssemblySignerMainTest, FileErrorsCarryTheSystemsReason) {
    ASSERT_EQ(Keygen().exitCode, 0);
    // The temporary stream closes at the end of the statement, so the signer sees the complete
    // file.
    std::ofstream(_folder / "image.so") << "image";

    // The key and the input are valid and only the output's folder "none" does not exist, which
    // leaves the write as the one step that can fail.
    auto run = Signer({"sign", "--key", Private().string(), "--in", (_folder / "image.so").string(), "--out",
                       (_folder / "none" / "signed.so").string()});

    EXPECT_EQ(run.exitCode, 1);
    // ElementsAre also demands that this is the only line printed.
    EXPECT_THAT(run.errors, ::testing::ElementsAre("assembly_signer: cannot write " +
                                                   (_folder / "none" / "signed.so").string() +
                                                   ": No such file or directory"));
}

// Exit code 2 marks a wrong command line, as opposed to 1 for work that failed. Input files that
// do not exist count as usage errors too, while an output that cannot be written gives 1.
TEST_F(AssemblySignerMainTest, UsageErrorsExitWithTwo) {
    EXPECT_EQ(Signer({}).exitCode, 2);
    EXPECT_EQ(Signer({"keygen", "--private", Private().string()}).exitCode, 2);
    EXPECT_EQ(Signer({"sign", "--key", "/nope.pem", "--in", "/nope.so", "--out", "x"}).exitCode, 2);
    EXPECT_EQ(Signer({"--help"}).exitCode, 0);
}

}  // namespace
