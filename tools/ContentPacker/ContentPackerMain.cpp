// content_packer: packs a folder of assets into bundles, a content catalog, its
// hash file and the shipped-bundle manifest, as a small JSON description says.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "ContentPacker/ContentPacker.h"
#include "ContentPacker/PackError.h"
#include "Files/FileBytes.h"

namespace {

// Shown below the option list in the help output. It repeats the format and defaults held in
// PackDescription and the output names used by PackContent, so a change there has to be carried
// over here.
constexpr const char* DescriptionHelp = R"(Description (JSON):
  {"catalogName": "Catalog_Main",
   "bundles": [{"name": "texts.bundle", "shipped": true,
                "assets": [{"key": "Texts/hello", "file": "texts/hello.txt",
                            "type": "TextAsset", "name": "hello.txt",
                            "labels": ["greetings"],
                            "dependencies": ["shared.bundle"]}]}]}
  "file" is relative to --assets. "type" defaults to "TextAsset" (null: none),
  "name" (the entry in the bundle) to the last part of "file"; "shipped",
  "labels" and "dependencies" (further bundles the asset needs) are optional.
Output:
  CATALOG/<catalogName>.json, CATALOG/<catalogName>.hash (SHA-256 hex of the
  catalog), BUNDLES/<bundle name> (zip), BUILTIN/builtin_bundles.json
  ({"bundles":[shipped names]}) and a copy of each shipped bundle in BUILTIN.
  Each bundle's internal id is BASE + "/" + its name.)";

}  // namespace

// Turns the command line into PackOptions and hands the work to PackContent. It returns 0 when
// done, 1 when packing fails and 2 for a usage error.
int main(int argc, char** argv) {
    CLI::App app{"Packs assets into content bundles, a catalog, its hash and the shipped-bundle manifest."};
    app.footer(DescriptionHelp);
    std::string descriptionFile;
    tools::PackOptions options;
    // These two are read into plain strings first, where empty means that the option was not
    // given.
    std::string bundleFolder;
    std::string builtinFolder;
    app.add_option("--description", descriptionFile, "The JSON description of the content")->required();
    app.add_option("--assets", options.assetsFolder, "Folder of the asset files")->required();
    app.add_option("--output", options.catalogFolder, "Folder for the catalog and its hash (CATALOG)")
        ->required();
    app.add_option("--bundle-output", bundleFolder, "Folder for the bundles (BUNDLES; default CATALOG)");
    app.add_option("--builtin-output", builtinFolder,
                   "Folder for the manifest and the shipped bundles (BUILTIN; default BUNDLES)");
    app.add_option("--base-address", options.baseAddress,
                   "Address the bundles' internal ids start with (BASE)")
        ->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help also leaves the parser as an exception, with exit code 0; other parse errors become
        // 2.
        return app.exit(error) == 0 ? 0 : 2;
    }
    // Left unset, the option keeps PackContent's own default, the catalog folder. Assigning an
    // empty path would count as a value and switch that default off.
    if (!bundleFolder.empty())
        options.bundleFolder = bundleFolder;
    // Likewise, an unset folder falls back to the bundle folder.
    if (!builtinFolder.empty())
        options.builtinFolder = builtinFolder;

    try {
        const auto bytes = tools::ReadFileBytes(descriptionFile);
        // Parse takes a view of characters, so the bytes are copied into a string that outlives
        // the call.
        const std::string text(bytes.begin(), bytes.end());
        const auto result = tools::PackContent(tools::PackDescription::Parse(text), options);
        // On success one line goes to standard output, the catalog's path and its hash, while
        // errors go to standard error, so a script can read the result by itself.
        std::printf("%s %s\n", result.catalogFile.c_str(), result.catalogHash.c_str());
        return 0;
    } catch (const std::exception& error) {
        // Covers unreadable files as well as bad descriptions and packing errors, since all of
        // them derive from std::exception.
        std::fprintf(stderr, "content_packer: %s\n", error.what());
        return 1;
    }
}
