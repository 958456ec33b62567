#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/JsonUtility.h"

namespace tools {

// What the content packer packs, read from a small JSON description:
//   {"catalogName": "Catalog_Main",
//    "bundles": [{"name": "texts.bundle", "shipped": true,
//                 "assets": [{"key": "Texts/hello", "file": "texts/hello.txt",
//                             "type": "TextAsset", "name": "hello.txt",
//                             "labels": ["greetings"], "dependencies": ["shared.bundle"]}]}]}
// An asset's "type" defaults to "TextAsset" (null: no type), its "name" (its
// entry in the bundle) to the last part of "file", "labels" and
// "dependencies" (names of further bundles it needs) to none.
struct PackAsset {
    std::string key;
    // Relative to the assets folder.
    std::string file;
    std::optional<std::string> type = "TextAsset";
    std::optional<std::string> name;
    std::vector<std::string> labels;
    std::vector<std::string> dependencies;
};
ENGINE_JSON_FIELDS(PackAsset, key, file, type, name, labels, dependencies)

struct PackBundle {
    std::string name;
    // Listed in the shipped-bundle manifest.
    bool shipped = false;
    std::vector<PackAsset> assets;
};
ENGINE_JSON_FIELDS(PackBundle, name, shipped, assets)

struct PackDescription {
    std::string catalogName;
    std::vector<PackBundle> bundles;

    // Raises PackError (with the mapper's message) for text that is not a
    // description.
    static PackDescription Parse(std::string_view json);
};
ENGINE_JSON_FIELDS(PackDescription, catalogName, bundles)

}  // namespace tools
