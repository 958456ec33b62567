#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "content/InternalId.h"
#include "content/ResourceLocation.h"
#include "engine/JsonUtility.h"

// The bundle router: decides, for every content bundle the content system is
// about to load, where it is read from. A bundle whose file name the packaged
// manifest "aa/builtin_bundles.json" lists is read from the packaged assets
// folder "aa"; in flat-bundle mode "/AARes/" + version folder in a bundle
// address becomes "/AARes/bundles"; everything else keeps its address.
//
// Main thread. Initialize runs once, after the version folder is in the local
// store and before TransformInternalId is installed as the content system's
// internal-id transform; afterwards the state is only read.
class BuiltinBundleRedirect {
public:
    BuiltinBundleRedirect() = delete;

    // Reads "RemoteVersionLink" (default "0") from the local store, the
    // flat-bundle flag from the build configuration (its error is raised to the
    // caller, and the router stays not initialised) and the manifest, waiting
    // synchronously for the read without a time limit. Runs once: later calls do
    // nothing. Reported by log lines.
    static void Initialize();

    // The internal id to load a location from; none for no location. Before
    // Initialize every id passes unchanged. Allocates only when it rewrites.
    static std::optional<platform::content::InternalId> TransformInternalId(
        const platform::content::ResourceLocation* location);

    // Test-only: back to the state at process start.
    static void ResetForTests();

private:
    struct BuiltinBundlesManifest {
        std::vector<std::string> bundles;

        friend ENGINE_JSON_FIELDS(BuiltinBundlesManifest, bundles)
    };

    // Looks names up without making a string of them.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

    static std::optional<std::string> ReadStreamingAssetsText(const std::string& path);
    static std::string_view GetFileName(std::string_view path);

    static std::optional<NameSet> _builtinBundles;
    static std::optional<std::string> _streamingAssetsAAPath;
    static bool _initialized;
    static std::optional<std::string> _version;
    static bool _useFlatBundleOptimization;
};
