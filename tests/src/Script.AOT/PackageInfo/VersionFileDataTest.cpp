/*
 * Pins how JSON text becomes the version records and how the records become text again. Two tables
 * drive the parameterised suites: one pairs a text with the record it gives, or with none, and the
 * other pairs a text of the wrong shape with the exact error message. The remaining tests cover a
 * fully filled record, text the JSON parser rejects, the order of written fields, and a second
 * record type built from the same nested parts. Absent, empty and null are treated as different
 * inputs throughout, and what null gives depends on the field's type.
 */
#include "Script.AOT/PackageInfo/VersionFileData.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Script.AOT/PackageInfo/StartupBundleData.h"
#include "engine/JsonUtility.h"

namespace Qel {
namespace {

using platform::engine::JsonException;
using platform::engine::JsonUtility;
using Strings = std::vector<std::string>;

// Sets just the three optional fields the table needs and leaves the others as constructed, so a
// case that names one field also checks that the rest kept their defaults.
UpdateVersion Version(std::optional<std::string> remotePath, std::optional<Strings> metadataDllList = {},
                      std::optional<Strings> dlcCatalogNameList = {}) {
    UpdateVersion version;
    version.remotePath = std::move(remotePath);
    version.metadataDllList = std::move(metadataDllList);
    version.dlcCatalogNameList = std::move(dlcCatalogNameList);
    return version;
}

struct MappingCase {
    const char* name;
    const char* text;
    // nullopt stands for text that holds no record and raises no error, which differs from a
    // record whose fields are all absent.
    std::optional<VersionFileData> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type. Without it a failure would print the case as raw bytes.
void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << c.name;
}

// The version file carries every shape the records use: strings, bools, string arrays, nested records.
const MappingCase MappingCases[] = {
    {"EmptyObjectKeepsConstructedValues", "{}", VersionFileData{}},
    {"EmptyTextHoldsNoRecord", "", std::nullopt},
    {"WhiteSpaceHoldsNoRecord", " \n\t ", std::nullopt},
    {"NullHoldsNoRecord", "null", std::nullopt},
    {"EmptyStringIsPresent", R"({"remoteVersionLink": ""})", VersionFileData{"", {}, {}}},
    {"NullMakesOptionalFieldAbsent", R"({"remoteVersionLink": null, "version": null, "config": null})",
     VersionFileData{}},
    {"KeysAreCaseSensitive", R"({"RemoteVersionLink": "v1", "Version": {}})", VersionFileData{}},
    {"UnknownKeysAreIgnored", R"({"extra": [1, {"x": null}], "version": {"remotePath": "r", "more": 2}})",
     VersionFileData{{}, Version("r"), {}}},
    {"NestedEmptyObjectsKeepConstructedValues", R"({"version": {}, "config": {}})",
     VersionFileData{{}, UpdateVersion{}, GameSwitchConfig{true}}},
    {"ExplicitFalseSwitchesOff", R"({"config": {"enableBugly": false}})",
     VersionFileData{{}, {}, GameSwitchConfig{false}}},
    {"EmptyArrayDiffersFromMissing", R"({"version": {"metadataDllList": []}})",
     VersionFileData{{}, Version({}, Strings{}), {}}},
    {"ArraysKeepOrder", R"({"version": {"dlcCatalogNameList": ["a", "b", "a"]}})",
     VersionFileData{{}, Version({}, {}, Strings{"a", "b", "a"}), {}}},
};

class VersionFileDataMappingTest : public testing::TestWithParam<MappingCase> {};

TEST_P(VersionFileDataMappingTest, Maps) {
    // An empty result equals only nullopt, so "{}" giving a default record and "null" giving no
    // record cannot be confused.
    EXPECT_EQ(JsonUtility::FromJson<VersionFileData>(GetParam().text), GetParam().expected);
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Records, VersionFileDataMappingTest, testing::ValuesIn(MappingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionFileDataTest, MapsEveryField) {
    auto file = JsonUtility::FromJson<VersionFileData>(R"({
        "remoteVersionLink": " ver12 ",
        "version": {"remotePath": "https://cdn/root", "version": "1.2", "dllAddress": "HotUpdate.dll",
                    "catalogName": "Main", "hasCatalogDependency": true,
                    "dlcCatalogNameList": ["dlc1"], "metadataDllList": ["mscorlib.dll", "System.dll"]},
        "config": {"enableBugly": false}})");
    // The values are matched to fields by position. The last two are lists of the same type, so
    // swapping them would still compile; their different contents make a swap show up in the
    // comparison.
    UpdateVersion version{"https://cdn/root",
                          "1.2",
                          "HotUpdate.dll",
                          "Main",
                          true,
                          Strings{"dlc1"},
                          Strings{"mscorlib.dll", "System.dll"}};
    // The spaces around ver12 are part of the expected value, because mapping does not trim
    // strings.
    EXPECT_EQ(file, (VersionFileData{" ver12 ", version, GameSwitchConfig{false}}));
}

struct WrongShapeCase {
    const char* name;
    const char* text;
    const char* message;
};

void PrintTo(const WrongShapeCase& c, std::ostream* out) {
    *out << c.name;
}

// Nested fields are named by a dotted path and array elements by a zero-based index: in ["a", 1]
// the number is element 1, hence "version.dlcCatalogNameList[1]". Null is an error for a plain
// bool and for a string inside an array, although it merely makes an optional field absent.
const WrongShapeCase WrongShapeCases[] = {
    {"ArrayAtTop", "[]", "expected an object at the top, found an array"},
    {"StringAtTop", R"("{}")", "expected an object at the top, found a string"},
    {"NumberForString", R"({"remoteVersionLink": 12})",
     R"(field "remoteVersionLink": expected a string, found a number)"},
    {"StringForBool", R"({"version": {"hasCatalogDependency": "true"}})",
     R"(field "version.hasCatalogDependency": expected true or false, found a string)"},
    {"NullForBool", R"({"config": {"enableBugly": null}})",
     R"(field "config.enableBugly": expected true or false, found null)"},
    {"ArrayForRecord", R"({"version": []})", R"(field "version": expected an object, found an array)"},
    {"StringForArray", R"({"version": {"metadataDllList": "a.dll"}})",
     R"(field "version.metadataDllList": expected an array, found a string)"},
    {"NumberInStringArray", R"({"version": {"dlcCatalogNameList": ["a", 1]}})",
     R"(field "version.dlcCatalogNameList[1]": expected a string, found a number)"},
    {"NullInStringArray", R"({"version": {"dlcCatalogNameList": [null]}})",
     R"(field "version.dlcCatalogNameList[0]": expected a string, found null)"},
};

class VersionFileDataWrongShapeTest : public testing::TestWithParam<WrongShapeCase> {};

TEST_P(VersionFileDataWrongShapeTest, RaisesNamingTheField) {
    try {
        JsonUtility::FromJson<VersionFileData>(GetParam().text);
        // Without this line a call that returned normally would skip the handler and the test
        // would pass.
        FAIL() << "no error";
    } catch (const JsonException& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Records, VersionFileDataWrongShapeTest, testing::ValuesIn(WrongShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionFileDataTest, TextThatIsNotJsonRaisesTheParsersMessage) {
    // In order: an unfinished object, bare words, a trailing comma, two documents in one text, and
    // a bare word with a line break.
    for (const char* text : {"{", "plain text", R"({"a": 1,})", "{} {}", "ver12\n"}) {
        std::string parserMessage;
        try {
            [[maybe_unused]] auto parsed = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& error) {
            // The expected message is taken from the parser at run time, so the test does not
            // depend on the library's wording.
            parserMessage = error.what();
        }
        // An empty message would mean the parser accepted the text, and the comparison below would
        // then have nothing to compare with.
        ASSERT_FALSE(parserMessage.empty()) << text;
        try {
            JsonUtility::FromJson<VersionFileData>(text);
            // Unlike FAIL, this does not return from the test, so the remaining texts are still
            // tried.
            ADD_FAILURE() << "no error for " << text;
        } catch (const JsonException& error) {
            EXPECT_EQ(error.what(), parserMessage);
        }
    }
}

TEST(VersionFileDataTest, WritesFieldsInDeclarationOrderLeavingAbsentOnesOut) {
    EXPECT_EQ(JsonUtility::ToJson(VersionFileData{}), "{}");
    // hasCatalogDependency is a plain bool with no absent state, so it is written even for an
    // untouched record.
    EXPECT_EQ(JsonUtility::ToJson(UpdateVersion{}), R"({"hasCatalogDependency":false})");
    EXPECT_EQ(JsonUtility::ToJson(GameSwitchConfig{}), R"({"enableBugly":true})");
    // The second value, version, is absent and must vanish from the output, while the empty
    // catalogName and the empty list are present and must be written as "" and [].
    VersionFileData file{"版本12", UpdateVersion{"r", {}, "d", "", false, Strings{}, Strings{"a", "b"}},
                         GameSwitchConfig{false}};
    EXPECT_EQ(
        JsonUtility::ToJson(file),
        R"({"remoteVersionLink":"版本12","version":{"remotePath":"r","dllAddress":"d","catalogName":"",)"
        R"("hasCatalogDependency":false,"dlcCatalogNameList":[],"metadataDllList":["a","b"]},)"
        R"("config":{"enableBugly":false}})");
    EXPECT_EQ(JsonUtility::FromJson<VersionFileData>(JsonUtility::ToJson(file)), file);
}

TEST(VersionFileDataTest, WritingTextThatIsNotUtf8Raises) {
    // The byte 0xFF cannot occur in UTF-8, so the string has no JSON form. The failure must
    // surface as JsonException, the same type that reading raises.
    EXPECT_THROW(JsonUtility::ToJson(VersionFileData{"\xff", {}, {}}), JsonException);
}

TEST(StartupBundleDataTest, MapsNestedRecordsAndTheGlobalSwitchTwin) {
    UpdateVersion version;
    version.catalogName = "M";
    // The text gives config before version while the record holds them the other way round, so
    // this also shows that fields are matched by key and not by position.
    EXPECT_EQ(JsonUtility::FromJson<StartupBundleData>(R"({"config": {}, "version": {"catalogName": "M"}})"),
              (StartupBundleData{version, GameSwitchConfig{true}}));
    // The leading :: selects the type in the global namespace. Inside Qel the plain name means
    // Qel::GameSwitchConfig, a separate type that needs its own mapping.
    EXPECT_EQ(JsonUtility::FromJson<::GameSwitchConfig>(R"({"enableBugly": false})"),
              ::GameSwitchConfig{false});
    EXPECT_TRUE(::GameSwitchConfig{}.enableBugly);
}

}  // namespace
}  // namespace Qel
