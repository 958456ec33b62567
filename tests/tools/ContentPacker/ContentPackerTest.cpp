/*
 * Packs a small description into a temporary folder and reads the result back with the content
 * system's own parser, hash and bundle reader, so the packer and its consumer are checked against
 * each other. The fixture prepares sources, description and options; tests change these before
 * calling PackContent. The error cases share one parameterized test, and the last test runs the
 * built executable to check its options, messages and exit codes.
 */
#include "ContentPacker/ContentPacker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ContentPacker/PackError.h"
#include "content/CatalogParser.h"
#include "content/ContentBundle.h"
#include "content/ContentHash.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Reads in binary, so sizes and hashes match the file exactly. A file that cannot be opened gives
// an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}
// Creates the parent folders first. The temporary stream closes at the end of its statement, so
// the file is complete on return.
void WriteFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class ContentPackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "packer-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
        WriteFile(_folder / "assets/texts/hello.txt", "hello");
        WriteFile(_folder / "assets/config.json", R"({"a":1})");
        // The two bundles differ on purpose. The first is shipped and its asset leaves out type
        // and name; the second is not shipped and its asset has a null type, a name of its own and
        // a dependency on the first. Both assets carry the label "all".
        _description = PackDescription::Parse(R"({"catalogName": "Catalog_Main", "bundles": [
            {"name": "texts.bundle", "shipped": true,
             "assets": [{"key": "Texts/hello", "file": "texts/hello.txt", "labels": ["all"]}]},
            {"name": "config.bundle",
             "assets": [{"key": "Config", "file": "config.json", "type": null, "name": "cfg",
                         "labels": ["all"], "dependencies": ["texts.bundle"]}]}]})");
        _options.assetsFolder = _folder / "assets";
        _options.catalogFolder = _folder / "out/Catalog_Main";
        _options.bundleFolder = _folder / "out";
        _options.builtinFolder = _folder / "aa";
        _options.baseAddress = "http://127.0.0.1:1/AARes/1/";
    }
    void TearDown() override { fs::remove_all(_folder); }

    fs::path _folder;
    PackDescription _description;
    PackOptions _options;
};

TEST_F(ContentPackerTest, WritesBundlesCatalogHashAndManifestThatTheContentSystemReads) {
    const PackResult result = PackContent(_description, _options);
    EXPECT_EQ(result.catalogFile, _folder / "out/Catalog_Main/Catalog_Main.json");
    const std::string catalog = ReadFile(result.catalogFile);
    // The hash file holds the bare hash of the catalog's bytes, without even a line break.
    EXPECT_EQ(ReadFile(result.hashFile), platform::content::ContentHash(Bytes(catalog)));
    EXPECT_EQ(result.catalogHash, ReadFile(result.hashFile));
    // Only the bundle marked as shipped is listed in the manifest and copied to the builtin
    // folder; config.bundle must be in neither.
    EXPECT_EQ(ReadFile(_folder / "aa/builtin_bundles.json"), R"({"bundles":["texts.bundle"]})");
    EXPECT_EQ(ReadFile(_folder / "aa/texts.bundle"), ReadFile(_folder / "out/texts.bundle"));
    EXPECT_FALSE(fs::exists(_folder / "aa/config.bundle"));

    const auto parsed = platform::content::CatalogParser::Parse(catalog);
    // An assertion, not an expectation, because the next line dereferences the locator.
    ASSERT_TRUE(parsed.locator) << parsed.error;
    const auto& locator = *parsed.locator;
    EXPECT_EQ(locator.Id(), "Catalog_Main");
    ASSERT_EQ(locator.BundleCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto bundle = locator.BundleAt(i);
        const std::string bytes = ReadFile(_folder / "out" / bundle.name);
        // The internal id is the base address followed by the bundle's name.
        EXPECT_EQ(bundle.internalId, "http://127.0.0.1:1/AARes/1/" + std::string(bundle.name));
        EXPECT_EQ(bundle.size, bytes.size());
        EXPECT_EQ(bundle.hash, platform::content::ContentHash(Bytes(bytes)));
    }
    const auto config = locator.FindAsset("Config", std::nullopt);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->name, "cfg");
    // A null type in the description stays absent in the catalog; the lookup above therefore asks
    // without a type.
    EXPECT_EQ(config->location.resourceType, std::nullopt);
    // The asset needs two bundles, and its dependency comes at index 1.
    ASSERT_EQ(config->bundles.size(), 2u);
    EXPECT_EQ(config->bundles[1].name, "texts.bundle");
    // A label works as a key as well: "all" leads to both assets.
    const auto all = locator.Locate("all");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u);

    // The description gives this asset no type, yet it is found as a TextAsset. Leaving the type
    // out is thus not the same as the explicit null of "Config".
    const auto hello = locator.FindAsset("Texts/hello", "TextAsset");
    ASSERT_TRUE(hello);
    const std::string bundleText = ReadFile(_folder / "out/texts.bundle");
    auto opened = platform::content::ContentBundle::Open(Bytes(bundleText));
    ASSERT_TRUE(opened.bundle) << opened.error;
    // Reads the entry under the name the catalog gives, which proves that catalog and bundle agree
    // on it.
    const auto entry = opened.bundle->Read(hello->name);
    ASSERT_TRUE(entry.bytes) << entry.error;
    EXPECT_EQ(std::string(entry.bytes->begin(), entry.bytes->end()), "hello");
}

// The second pack writes over the output of the first, so this covers repacking into a used folder
// too. Anything that varies between runs, such as a time stamp, would change the hash.
TEST_F(ContentPackerTest, TheSameInputPacksToTheSameBytes) {
    const std::string first = PackContent(_description, _options).catalogHash;
    const std::string bundle = ReadFile(_folder / "out/texts.bundle");
    EXPECT_EQ(PackContent(_description, _options).catalogHash, first);
    EXPECT_EQ(ReadFile(_folder / "out/texts.bundle"), bundle);
}

TEST_F(ContentPackerTest, WithoutExtraFoldersEverythingGoesBesideTheCatalog) {
    // With neither folder set, the bundles and the manifest must fall back to the catalog folder.
    _options.bundleFolder.reset();
    _options.builtinFolder.reset();
    PackContent(_description, _options);
    for (const char* name :
         {"Catalog_Main.json", "Catalog_Main.hash", "texts.bundle", "config.bundle", "builtin_bundles.json"})
        EXPECT_TRUE(fs::is_regular_file(_folder / "out/Catalog_Main" / name)) << name;
}

// One faulty input: `change` spoils the fixture's good description, and `error` is a part of the
// message that must result.
struct BadPack {
    std::string name;
    std::function<void(PackDescription&)> change;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const BadPack& c, std::ostream* out) {
    *out << c.name;
}

class ContentPackerErrorTest : public ContentPackerTest, public ::testing::WithParamInterface<BadPack> {};

TEST_P(ContentPackerErrorTest, RaisesAPackError) {
    // The change is made after parsing, so the error has to come from the checks in PackContent,
    // not from Parse.
    GetParam().change(_description);
    try {
        PackContent(_description, _options);
        // Reached only when PackContent returned normally. An exception of another type is not
        // caught here, and GoogleTest reports it as a failure.
        ADD_FAILURE() << "no error";
    } catch (const PackError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().error));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentPackerErrorTest,
    ::testing::Values(
        BadPack{"CatalogNameWithSlash", [](auto& d) { d.catalogName = "a/b"; }, "is not a plain file name"},
        BadPack{"CatalogNameDotDot", [](auto& d) { d.catalogName = ".."; }, "is not a plain file name"},
        BadPack{"BundleWithoutSuffix", [](auto& d) { d.bundles[0].name = "texts.zip"; },
                "ending in \".bundle\""},
        BadPack{"TwoBundlesOfOneName", [](auto& d) { d.bundles[1].name = "texts.bundle"; },
                "two bundles are named texts.bundle"},
        BadPack{"UnknownDependency", [](auto& d) { d.bundles[1].assets[0].dependencies = {"none.bundle"}; },
                "depends on none.bundle, which is no bundle"},
        BadPack{"MissingFile", [](auto& d) { d.bundles[0].assets[0].file = "none.txt"; }, "cannot read"},
        BadPack{"TwoEntriesOfOneName",
                [](auto& d) {
                    d.bundles[0].assets.push_back(d.bundles[0].assets[0]);
                    // A key of its own leaves the entry name as the only clash. Neither asset sets
                    // a name, so both entries are called after the file, hello.txt.
                    d.bundles[0].assets[1].key = "Other";
                },
                "has two entries named hello.txt"}),
    [](const auto& info) { return info.param.name; });

TEST(PackDescriptionTest, RejectsTextThatIsNoDescription) {
    for (const char* text :
         {"", "not json", "[]", R"({"catalogName": 3})", R"({"bundles": [{"assets": {}}]})"}) {
        // The texts fail at different depths: no JSON at all, an array at the top, a number as the
        // catalog name, and an object where the asset list belongs.
        EXPECT_THROW(PackDescription::Parse(text), PackError) << text;
    }
}

// The executable: --help documents the description; a pack writes the files.
std::pair<int, std::string> RunPacker(const std::string& arguments) {
    std::string output;
    // The command runs through the shell, and 2>&1 merges standard error into the pipe, so error
    // messages can be checked like normal output.
    FILE* pipe = ::popen((std::string(CONTENT_PACKER_EXECUTABLE) + " " + arguments + " 2>&1").c_str(), "r");
    char buffer[4096];
    while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, count);
    // Called after the pipe has been read to its end; it waits for the packer and returns its wait
    // status, from which the exit code is taken.
    const int status = ::pclose(pipe);
    return {WEXITSTATUS(status), output};
}

TEST_F(ContentPackerTest, TheExecutablePacksAndExplainsItself) {
    const auto [helpStatus, help] = RunPacker("--help");
    EXPECT_EQ(helpStatus, 0);
    EXPECT_THAT(help, HasSubstr("--base-address"));
    EXPECT_THAT(help, HasSubstr("builtin_bundles.json"));

    // No bundle is marked as shipped here, so the manifest is still written, but with an empty
    // list.
    WriteFile(
        _folder / "description.json",
        R"({"catalogName":"C","bundles":[{"name":"t.bundle","assets":[{"key":"k","file":"config.json"}]}]})");
    const auto [status, output] = RunPacker("--description " + (_folder / "description.json").string() +
                                            " --assets " + (_folder / "assets").string() + " --output " +
                                            (_folder / "cli").string() + " --base-address http://x/AARes/1");
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(fs::is_regular_file(_folder / "cli/C.json"));
    EXPECT_EQ(ReadFile(_folder / "cli/builtin_bundles.json"), R"({"bundles":[]})");

    // A description that cannot be read is a failure of the work, with exit code 1 and the
    // system's reason in the message.
    const auto [failed, message] =
        RunPacker("--description " + (_folder / "none.json").string() + " --assets x --output " +
                  (_folder / "cli").string() + " --base-address b");
    EXPECT_EQ(failed, 1);
    EXPECT_THAT(message, HasSubstr("content_packer: cannot read " + (_folder / "none.json").string() +
                                   ": No such file or directory"));

    // Leaving out required options is a usage error, with exit code 2.
    EXPECT_EQ(RunPacker("--assets x").first, 2);
}

}  // namespace
}  // namespace tools
