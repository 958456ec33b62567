/*
 * Feeds JSON catalog texts to CatalogParser::Parse and checks what comes back: a result holding
 * either a locator or an error text. Good catalogs are queried through the locator by key, by key
 * and type, and by index, to pin down ordering, merging and bundle lists. Bad ones run as a
 * parameterized table that matches part of the error message. The later tests parse one text at
 * several piece sizes and compare the locators through Describe, since the piece size must never
 * change the outcome. Tests look at the locator only after checking that the parse succeeded.
 */
#include "content/CatalogParser.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::content {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Both have the form the parser accepts for a hash, 64 lowercase hex digits. The UppercaseHash and
// ShortHash cases further down break one half of that rule each.
const std::string HashA(64, 'a');
const std::string HashB(64, 'b');

// Two bundles, three assets (the third typeless), a label that repeats an asset
// and one that reuses an asset's key.
std::string Catalog() {
    // Assets and labels refer to their targets by array index, so reordering an array changes what
    // the other entries mean. The label lists are out of order and hold a repeat on purpose:
    // [1,0,1] has to come back as assets 0 and 1. The member "extra" also serves as the place
    // where a later test inserts text, so it has to stay.
    return R"({"formatVersion":1,"locatorId":"Catalog_Main",
      "bundles":[{"name":"texts.bundle","internalId":"http://h/AARes/1/texts.bundle","size":10,"hash":")" +
           HashA + R"("},
                 {"name":"shared.bundle","internalId":"http://h/AARes/1/shared.bundle","size":20,"hash":")" +
           HashB + R"("}],
      "assets":[{"key":"Texts/hello","type":"TextAsset","name":"hello.txt","bundle":0,"dependencies":[1]},
                {"key":"Texts/bye","type":"TextAsset","name":"bye.txt","bundle":0},
                {"key":"Raw","type":null,"name":"raw.bin","bundle":1}],
      "labels":[{"key":"greetings","assets":[1,0,1]},{"key":"Raw","assets":[2,0]}],
      "extra":"ignored"})";
}

// Asset keys come first and label keys after them. "Raw" names both an asset and a label but is
// listed once, which makes four keys out of three assets and two labels.
TEST(CatalogParserTest, ReadsKeysInOrderWithTheirLocations) {
    // The text passed in is a temporary that is gone after this statement, so the checks below
    // also rely on the locator not pointing back into it.
    const auto result = CatalogParser::Parse(Catalog());
    ASSERT_TRUE(result.locator) << result.error;
    const ResourceLocator& locator = *result.locator;
    EXPECT_EQ(locator.Id(), "Catalog_Main");
    // These are views, read after the loop has ended, so the text behind KeyAt has to outlive the
    // call that returned it.
    std::vector<std::string_view> keys;
    for (std::size_t i = 0; i < locator.KeyCount(); ++i)
        keys.push_back(locator.KeyAt(i));
    EXPECT_THAT(keys, ElementsAre("Texts/hello", "Texts/bye", "Raw", "greetings"));

    const auto hello = locator.Locate("Texts/hello");
    // An ASSERT rather than an EXPECT, because the lines below dereference the optional and must
    // not run when it is empty.
    ASSERT_TRUE(hello);
    ASSERT_EQ(hello->size(), 1u);
    const ResourceLocation& location = hello->front();
    EXPECT_EQ(location.primaryKey, "Texts/hello");
    EXPECT_EQ(location.internalId, "hello.txt");
    EXPECT_EQ(location.resourceType, "TextAsset");
    // The asset's own bundle, index 0, comes first, and the bundles from its "dependencies" list,
    // here index 1, follow it.
    ASSERT_EQ(location.dependencies.size(), 2u);
    EXPECT_EQ(location.dependencies[0].internalId, "http://h/AARes/1/texts.bundle");
    EXPECT_EQ(location.dependencies[0].primaryKey, "texts.bundle");
    EXPECT_EQ(location.dependencies[0].resourceType, "Bundle");
    EXPECT_EQ(location.dependencies[1].primaryKey, "shared.bundle");
    EXPECT_NE(location.dependencyHashCode, 0);

    // A label gives its assets once each, in catalog order; a key shared by an
    // asset and a label gives both.
    const auto greetings = locator.Locate("greetings");
    ASSERT_TRUE(greetings);
    ASSERT_EQ(greetings->size(), 2u);
    EXPECT_EQ((*greetings)[0].primaryKey, "Texts/hello");
    EXPECT_EQ((*greetings)[1].primaryKey, "Texts/bye");
    const auto raw = locator.Locate("Raw");
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->size(), 2u);
    // Asset 2 is reached by its own key and again through the label's [2,0], yet appears once.
    // Catalog order puts asset 0 ahead of it, although the label names asset 2 first.
    EXPECT_EQ((*raw)[0].primaryKey, "Texts/hello");
    EXPECT_EQ((*raw)[1].primaryKey, "Raw");
    EXPECT_EQ((*raw)[1].resourceType, std::nullopt);

    EXPECT_FALSE(locator.Locate("missing"));
    // A type that matches none of the key's locations gives an empty optional, just like an
    // unknown key, and not an empty list.
    EXPECT_FALSE(locator.Locate("Raw", "Picture"));
    // Of the two locations under "Raw", only Texts/hello has this type; the asset with a null type
    // does not match a request for a type.
    const auto typed = locator.Locate("Raw", "TextAsset");
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->size(), 1u);
}

// Labels with keys of their own, and a label key given twice, whose assets
// then merge.
TEST(CatalogParserTest, LabelsGiveTheirAssetsOnceInCatalogOrder) {
    // The first text repeats asset 2 inside one label. The second splits the same assets over two
    // "late" entries with "one" between them, so merging has to work for entries that are not
    // neighbours.
    for (const std::string labels : {R"({"key":"late","assets":[2,0,2,1]},{"key":"one","assets":[1]})",
                                     R"({"key":"late","assets":[2,0]},{"key":"one","assets":[1]},)"
                                     R"({"key":"late","assets":[1,2]})"}) {
        const auto result = CatalogParser::Parse(R"({"formatVersion":1,"locatorId":"L",
          "bundles":[{"name":"b.bundle","internalId":"b.bundle","size":1,"hash":")" +
                                                 HashA + R"("}],
          "assets":[{"key":"a0","name":"n0","bundle":0},{"key":"a1","name":"n1","bundle":0},
                    {"key":"a2","name":"n2","bundle":0}],
          "labels":[)" + labels + "]}");
        ASSERT_TRUE(result.locator) << result.error;
        const auto located = result.locator->Locate("late");
        ASSERT_TRUE(located) << labels;
        std::vector<std::string> late;
        for (const auto& location : *located)
            late.push_back(location.primaryKey);
        EXPECT_THAT(late, ElementsAre("a0", "a1", "a2")) << labels;
        EXPECT_EQ(result.locator->Locate("one")->front().primaryKey, "a1") << labels;
        // Three assets plus "late" and "one": a label key given twice still counts once.
        EXPECT_EQ(result.locator->KeyCount(), 5u) << labels;
    }
}

TEST(CatalogParserTest, DependencyHashCodeDependsOnTheBundlesOnly) {
    const auto first = CatalogParser::Parse(Catalog());
    const auto second = CatalogParser::Parse(Catalog());
    ASSERT_TRUE(first.locator && second.locator);
    // Copied by value, since the optional returned by Locate is a temporary that ends with this
    // statement and a reference into it would dangle.
    const auto hello = first.locator->Locate("Texts/hello")->front();
    const auto bye = first.locator->Locate("Texts/bye")->front();
    // Same bundles on every parse; different bundles, different code.
    EXPECT_EQ(hello.dependencyHashCode, second.locator->Locate("Texts/hello")->front().dependencyHashCode);
    // Texts/hello needs bundles 0 and 1, Texts/bye only bundle 0.
    EXPECT_NE(hello.dependencyHashCode, bye.dependencyHashCode);
}

TEST(CatalogParserTest, FindAssetGivesTheEntryAndItsBundles) {
    const auto result = CatalogParser::Parse(Catalog());
    ASSERT_TRUE(result.locator);
    const auto entry = result.locator->FindAsset("Texts/hello", "TextAsset");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "hello.txt");
    // Same order as the dependencies of a location: the bundle holding the asset, then the ones it
    // depends on.
    ASSERT_EQ(entry->bundles.size(), 2u);
    EXPECT_EQ(entry->bundles[0].name, "texts.bundle");
    EXPECT_EQ(entry->bundles[0].size, 10u);
    EXPECT_EQ(entry->bundles[0].hash, HashA);
    EXPECT_EQ(entry->bundles[1].name, "shared.bundle");
    EXPECT_FALSE(result.locator->FindAsset("Raw", "Picture"));
}

// With no assets or labels, an error can only come from the bundle text. That text may hold
// several objects joined by commas, as the DuplicateBundle case does.
std::string WithBundle(const std::string& bundle) {
    return R"({"formatVersion":1,"locatorId":"L","bundles":[)" + bundle + R"(],"assets":[]})";
}
// The arguments go into the JSON unescaped, so they must not contain quotes or backslashes.
std::string Bundle(const std::string& name, const std::string& internalId, const std::string& hash) {
    return R"({"name":")" + name + R"(","internalId":")" + internalId + R"(","size":1,"hash":")" + hash +
           R"("})";
}

// One row of the table of failing texts. The name becomes part of the test's name, so GoogleTest
// needs it to be unique and made of letters and digits.
struct BadCatalog {
    std::string name;
    std::string text;
    // Matched as a substring, so a row may leave out the path in front or the value it complains
    // about.
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadCatalog. Without it, failure output would show the struct's raw bytes.
void PrintTo(const BadCatalog& c, std::ostream* out) {
    *out << c.name;
}

class CatalogParserBadInputTest : public ::testing::TestWithParam<BadCatalog> {};

// Piece sizes: whole texts, and pieces of one element each.
const std::size_t PieceSizes[] = {CatalogParser::PieceBytes, 1};

// Both piece sizes must give the same message, including positions: "bundles[1].name" has to count
// from the start of the array even when each element is read as a piece of its own.
TEST_P(CatalogParserBadInputTest, FailsWithAClearError) {
    for (const std::size_t pieceBytes : PieceSizes) {
        const auto result = CatalogParser::Parse(GetParam().text, pieceBytes);
        EXPECT_FALSE(result.locator) << "pieces of " << pieceBytes;
        EXPECT_THAT(result.error, HasSubstr(GetParam().error)) << "pieces of " << pieceBytes;
    }
}

// Rows run from broken JSON over the top-level members to bundles, assets and labels. Two of them
// fix what wins: TrailingText lacks required members too, yet must be reported as invalid JSON,
// and BrokenIgnoredMember shows that a member the parser ignores still has to be well formed.
// Index errors name the exact element: for dependencies [0,4] with one bundle, entry 0 is fine, so
// the path says dependencies[1].
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogParserBadInputTest,
    ::testing::Values(
        BadCatalog{"Empty", "", "not valid JSON"},
        BadCatalog{"NotJson", "catalog, version 3", "not valid JSON"},
        BadCatalog{"TrailingText", R"({"formatVersion":1} x)", "not valid JSON"},
        BadCatalog{
            "TrailingComma",
            R"({"formatVersion":1,"locatorId":"L","bundles":[],"assets":[{"key":"k","name":"n","bundle":0},]})",
            "not valid JSON"},
        BadCatalog{"BrokenIgnoredMember",
                   R"({"formatVersion":1,"locatorId":"L","bundles":[],"assets":[],"x":[1 2]})",
                   "not valid JSON"},
        BadCatalog{"Array", "[]", "catalog: expected an object, found an array"},
        BadCatalog{"Null", "null", "catalog: expected an object, found null"},
        BadCatalog{"NoVersion", R"({"locatorId":"L","bundles":[],"assets":[]})",
                   "member \"formatVersion\" is missing"},
        BadCatalog{"OtherVersion", R"({"formatVersion":2,"locatorId":"L","bundles":[],"assets":[]})",
                   "formatVersion: 2 is not supported"},
        BadCatalog{"NoAssets", R"({"formatVersion":1,"locatorId":"L","bundles":[]})",
                   "member \"assets\" is missing"},
        BadCatalog{"RepeatedMember",
                   R"({"formatVersion":1,"locatorId":"L","locatorId":"M","bundles":[],"assets":[]})",
                   "member \"locatorId\" appears twice"},
        BadCatalog{"LocatorIdArray", R"({"formatVersion":1,"locatorId":["L"],"bundles":[],"assets":[]})",
                   "locatorId: expected a string, found an array"},
        BadCatalog{"EmptyLocatorId", R"({"formatVersion":1,"locatorId":"","bundles":[],"assets":[]})",
                   "locatorId: must not be empty"},
        BadCatalog{"BundlesNotArray", R"({"formatVersion":1,"locatorId":"L","bundles":{},"assets":[]})",
                   "bundles: expected an array, found an object"},
        BadCatalog{"BundleNameWithSlash", WithBundle(Bundle("a/b.bundle", "x/b.bundle", HashA)),
                   "bundles[0].name: \"a/b.bundle\" is not a plain file name"},
        BadCatalog{"BundleNameDotDot", WithBundle(Bundle("..", "x/b.bundle", HashA)),
                   "is not a plain file name"},
        BadCatalog{"BundleIdWithoutSuffix", WithBundle(Bundle("b.bundle", "x/b.zip", HashA)),
                   "bundles[0].internalId: \"x/b.zip\" does not end with \".bundle\""},
        BadCatalog{"UppercaseHash", WithBundle(Bundle("b.bundle", "x/b.bundle", std::string(64, 'A'))),
                   "is not a lowercase hex SHA-256"},
        BadCatalog{"ShortHash", WithBundle(Bundle("b.bundle", "x/b.bundle", "abc")),
                   "is not a lowercase hex SHA-256"},
        BadCatalog{"DuplicateBundle",
                   WithBundle(Bundle("b.bundle", "x/b.bundle", HashA) + "," +
                              Bundle("b.bundle", "y/b.bundle", HashA)),
                   "bundles[1].name: \"b.bundle\" names another bundle too"},
        BadCatalog{
            "NegativeSize",
            WithBundle(R"({"name":"b.bundle","internalId":"b.bundle","size":-1,"hash":")" + HashA + R"("})"),
            "bundles[0].size: expected a non-negative integer, found a number"},
        BadCatalog{"AssetWithoutBundle",
                   R"({"formatVersion":1,"locatorId":"L","bundles":[],"assets":[{"key":"k","name":"n"}]})",
                   "assets[0]: member \"bundle\" is missing"},
        BadCatalog{
            "AssetBundleOutOfRange",
            R"({"formatVersion":1,"locatorId":"L","bundles":[],"assets":[{"key":"k","name":"n","bundle":0}]})",
            "assets[0].bundle: 0 is not a bundle index"},
        BadCatalog{
            "AssetKeyNumber",
            R"({"formatVersion":1,"locatorId":"L","bundles":[],"assets":[{"key":5,"name":"n","bundle":0}]})",
            "assets[0].key: expected a string, found a number"},
        BadCatalog{"DependencyOutOfRange",
                   R"({"formatVersion":1,"locatorId":"L","bundles":[)" +
                       Bundle("b.bundle", "b.bundle", HashA) +
                       R"(],"assets":[{"key":"k","name":"n","bundle":0,"dependencies":[0,4]}]})",
                   "assets[0].dependencies[1]: 4 is not a bundle index"},
        BadCatalog{
            "LabelAssetOutOfRange",
            R"({"formatVersion":1,"locatorId":"L","bundles":[],"assets":[],"labels":[{"key":"l","assets":[3]}]})",
            "labels[0].assets[0]: 3 is not an asset index"}),
    [](const auto& info) { return info.param.name; });

// Cuts the catalog at each length from zero up to one byte short of the whole, so the text ends
// inside strings, numbers, names and nested arrays. Each cut must give no locator and some error
// text; which error is left open.
TEST(CatalogParserTest, EveryTruncationFailsCleanly) {
    const std::string catalog = Catalog();
    for (const std::size_t pieceBytes : PieceSizes) {
        for (std::size_t length = 0; length < catalog.size(); ++length) {
            const auto result = CatalogParser::Parse(catalog.substr(0, length), pieceBytes);
            // Cutting off only trailing white space leaves a whole catalog.
            if (catalog.find_first_not_of(" \n", length) == std::string::npos)
                continue;
            EXPECT_FALSE(result.locator) << "length " << length << ", pieces of " << pieceBytes;
            EXPECT_FALSE(result.error.empty()) << "length " << length << ", pieces of " << pieceBytes;
        }
    }
}

// Everything a locator answers, in one text.
std::string Describe(const ResourceLocator& locator) {
    std::string text(locator.Id());
    for (std::size_t b = 0; b < locator.BundleCount(); ++b) {
        const auto bundle = locator.BundleAt(b);
        text += fmt::format("|{} {} {} {}", bundle.name, bundle.internalId, bundle.size, bundle.hash);
    }
    for (std::size_t k = 0; k < locator.KeyCount(); ++k) {
        text += fmt::format("|{}:", locator.KeyAt(k));
        // Dereferenced without a check, which relies on Locate finding each key that KeyAt lists.
        const auto locations = locator.Locate(locator.KeyAt(k));
        for (const auto& location : *locations) {
            // A location without a type is written as "-". The dependency names follow in their
            // own order, so two locators that differ only in that order give different texts.
            text += fmt::format(" {} {} {} {}", location.primaryKey, location.internalId,
                                location.resourceType.value_or("-"), location.dependencyHashCode);
            for (const auto& dependency : location.dependencies)
                text += " " + dependency.primaryKey;
        }
    }
    return text;
}

TEST(CatalogParserTest, ALargeCatalogReadInPiecesGivesTheSameLocator) {
    // Escapes, white space and nesting around the cuts; an ignored member between the sections.
    std::string catalog = Catalog();
    // Goes in front of "extra" and therefore ends with a comma. The first string holds brackets
    // and an escaped quote, which must not count as structure. The second ends in an escaped
    // backslash, so the quote after it does close the string; reading it as escaped would run on
    // into the following members.
    catalog.insert(catalog.find("\"extra\""), R"("nested": [[1, {"a": "]}\""}], "x\\"],  )");
    const auto whole = CatalogParser::Parse(catalog);
    ASSERT_TRUE(whole.locator) << whole.error;
    for (const std::size_t pieceBytes : {1, 40, 200}) {
        const auto pieces = CatalogParser::Parse(catalog, pieceBytes);
        ASSERT_TRUE(pieces.locator) << pieces.error;
        EXPECT_EQ(Describe(*pieces.locator), Describe(*whole.locator)) << "pieces of " << pieceBytes;
    }
}

// Texts that look like the places where runs end ("}," and "}]" inside strings
// and inside elements) must not cut the catalog there, whatever the piece size.
TEST(CatalogParserTest, TextsThatLookLikeCutsReadTheSameInPieces) {
    // For i = 0 the doubled braces of fmt give the key text k0},{\"]}] and an ignored member "x"
    // with nested objects and a string "}]". The same character pairs thus appear inside strings,
    // inside nested values and at the real ends of elements.
    std::string assets;
    for (int i = 0; i < 6; ++i) {
        // The comma goes in front of each element but the first, because a trailing comma would
        // make the array invalid JSON.
        if (i > 0)
            assets += ",\n";
        assets += fmt::format(
            R"({{"key":"k{}}},{{\"]}}]","name":"n{}","bundle":0,"x":[{{"a":[{{}}]}},{{"b":"}}]"}}],"dependencies":[0]}})",
            i, i);
    }
    const std::string catalog = R"({"formatVersion":1,"locatorId":"L","bundles":[{"name":"b.bundle",
      "internalId":"b.bundle","size":1,"hash":")" +
                                HashA + R"("}],"assets":[)" + assets +
                                R"(],"labels":[{"key":"l},","assets":[0,5]}],"tail":[{"c":"}]"}]})";
    const auto whole = CatalogParser::Parse(catalog);
    ASSERT_TRUE(whole.locator) << whole.error;
    // Six asset keys and one label key. Checking this first makes sure the text used as the
    // reference was itself read correctly.
    ASSERT_EQ(whole.locator->KeyCount(), 7u);
    // Steps through 1, 8, 15 and so on, staying below the text's length, so that the cuts fall at
    // many different places relative to the misleading brackets.
    for (std::size_t pieceBytes = 1; pieceBytes < catalog.size(); pieceBytes += 7) {
        const auto pieces = CatalogParser::Parse(catalog, pieceBytes);
        ASSERT_TRUE(pieces.locator) << pieces.error << ", pieces of " << pieceBytes;
        EXPECT_EQ(Describe(*pieces.locator), Describe(*whole.locator)) << "pieces of " << pieceBytes;
    }
}

}  // namespace
}  // namespace platform::content
