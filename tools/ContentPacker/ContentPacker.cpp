/*
 * Packs described assets into zip bundles and writes the catalog, hash and manifest that describe
 * them. PackContent first checks names and numbers the bundles, then writes each bundle and reads
 * it back for its size and hash while it collects catalog entries and labels. The catalog text is
 * built once all bundles are done, since it refers to bundles and assets by their positions. File,
 * zip and description problems that the helpers detect are raised as PackError.
 */
#include "ContentPacker/ContentPacker.h"

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string_view>

#include "ContentPacker/CatalogWriter.h"
#include "ContentPacker/PackError.h"
#include "Files/FileBytes.h"
#include "content/ContentHash.h"
#include "content/PlainFileName.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view BundleSuffix = ".bundle";
// A fixed entry time, so the same input packs to the same bytes (and hash).
constexpr time_t EntryTime = 1577836800;  // 2020-01-01

// The packer's file errors are pack errors.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    try {
        return ReadFileBytes(path);
    } catch (const FileError& error) {
        throw PackError(error.what());
    }
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    try {
        WriteFileBytes(path, bytes);
    } catch (const FileError& error) {
        throw PackError(error.what());
    }
}

void MakeFolder(const fs::path& folder) {
    std::error_code error;
    // A folder that already exists is not an error here.
    fs::create_directories(folder, error);
    if (error)
        throw PackError("cannot create " + folder.string() + ": " + error.message());
}

std::string ZipError(zip_t* archive) {
    // The text belongs to the archive, so it is copied into a string before the archive is
    // discarded.
    return zip_strerror(archive);
}

// One zip archive with the bundle's assets, written to path.
void WriteBundle(const PackBundle& bundle, const fs::path& assetsFolder, const fs::path& path) {
    int errorCode = 0;
    // Starts from an empty archive even if the file exists. The entries reach the disk in
    // zip_close.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!archive) {
        // With no archive to ask, the message has to come from the error code through a temporary
        // error object. The text is copied before that object is released.
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw PackError("cannot create " + path.string() + ": " + text);
    }
    // The archive reads the entries' bytes when it is closed.
    std::vector<std::vector<std::uint8_t>> contents;
    contents.reserve(bundle.assets.size());
    std::set<std::string> names;
    try {
        for (const auto& asset : bundle.assets) {
            // Without a name the last part of the file path is used: "texts/hello.txt" gives
            // "hello.txt", while "texts/" gives an empty name and is refused below.
            const std::string name = asset.name.value_or(fs::path(asset.file).filename().string());
            if (name.empty())
                throw PackError("asset " + asset.key + " in " + bundle.name + " has no name");
            // Default names can clash too: "a/x.txt" and "b/x.txt" both become "x.txt".
            if (!names.insert(name).second)
                throw PackError("bundle " + bundle.name + " has two entries named " + name);
            contents.push_back(ReadFile(assetsFolder / asset.file));
            // The final 0 leaves the buffer's ownership here, so contents must stay alive and
            // unchanged until zip_close has returned.
            zip_source_t* source =
                zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
            if (!source)
                throw PackError("cannot add " + name + " to " + bundle.name + ": " + ZipError(archive));
            const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                // The archive takes over the source only when the entry was added, so on failure
                // it must be freed here.
                zip_source_free(source);
                throw PackError("cannot add " + name + " to " + bundle.name + ": " + ZipError(archive));
            }
            zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), EntryTime, 0);
        }
    } catch (...) {
        // Releases the archive without writing it, whichever step threw.
        zip_discard(archive);
        throw;
    }
    // A failed close leaves the archive open: its error text is read first, then it is discarded.
    if (zip_close(archive) != 0) {
        const std::string text = ZipError(archive);
        zip_discard(archive);
        throw PackError("cannot write " + path.string() + ": " + text);
    }
}

// Joins with exactly one slash: "base//" and "texts.bundle" give "base/texts.bundle". An empty
// base gives "/texts.bundle".
std::string JoinAddress(std::string base, std::string_view name) {
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/" + std::string(name);
}

// The shipped-bundle manifest.
struct ShippedManifest {
    std::vector<std::string> bundles;
};
ENGINE_JSON_FIELDS(ShippedManifest, bundles)

std::string ManifestJson(const std::vector<std::string>& names) {
    return platform::engine::JsonUtility::ToJson(ShippedManifest{names});
}

}  // namespace

// The catalog, its hash and the manifest are written last, so an error in a bundle leaves earlier
// versions of those three untouched, though bundles already written stay.
PackResult PackContent(const PackDescription& description, const PackOptions& options) {
    if (!platform::content::IsPlainFileName(description.catalogName))
        throw PackError("catalog name \"" + description.catalogName + "\" is not a plain file name");
    // Filled completely before any bundle is written, so an asset may depend on a bundle that is
    // described later.
    std::map<std::string, std::uint32_t, std::less<>> bundleIndex;
    for (const auto& bundle : description.bundles) {
        if (!platform::content::IsPlainFileName(bundle.name) ||
            !std::string_view(bundle.name).ends_with(BundleSuffix))
            throw PackError("bundle name \"" + bundle.name +
                            "\" is not a plain file name ending in \".bundle\"");
        // The size is taken before the insertion, so the first bundle gets 0, the second 1. As
        // duplicates are refused, the number equals the bundle's position in the catalog's list.
        if (!bundleIndex.emplace(bundle.name, static_cast<std::uint32_t>(bundleIndex.size())).second)
            throw PackError("two bundles are named " + bundle.name);
    }

    // The defaults chain: without either option, bundles and manifest both land in the catalog
    // folder.
    const fs::path bundleFolder = options.bundleFolder.value_or(options.catalogFolder);
    const fs::path builtinFolder = options.builtinFolder.value_or(bundleFolder);
    MakeFolder(options.catalogFolder);
    MakeFolder(bundleFolder);
    // All folders must exist before the loop, because fs::equivalent raises an error for missing
    // paths.
    MakeFolder(builtinFolder);

    PackResult result;
    CatalogContent catalog;
    catalog.locatorId = description.catalogName;
    std::map<std::string, std::vector<std::uint32_t>> labels;
    std::vector<std::string> labelOrder;
    std::vector<std::string> shipped;
    for (const auto& bundle : description.bundles) {
        const std::uint32_t index = bundleIndex.at(bundle.name);
        const fs::path file = bundleFolder / bundle.name;
        WriteBundle(bundle, options.assetsFolder, file);
        // Reads the finished file back, so the size and hash describe the bytes on disk.
        const auto bytes = ReadFile(file);
        catalog.bundles.push_back({bundle.name, JoinAddress(options.baseAddress, bundle.name), bytes.size(),
                                   platform::content::ContentHash(bytes)});
        result.bundleFiles.push_back(file);
        if (bundle.shipped) {
            shipped.push_back(bundle.name);
            // Compares the folders themselves, not their spelling, so a symbolic link to the same
            // folder counts as equal. Copying a file onto itself would be an error.
            if (!fs::equivalent(builtinFolder, bundleFolder)) {
                std::error_code error;
                fs::copy_file(file, builtinFolder / bundle.name, fs::copy_options::overwrite_existing, error);
                if (error)
                    throw PackError("cannot copy " + bundle.name + " to " + builtinFolder.string());
            }
        }
        for (const auto& asset : bundle.assets) {
            CatalogAssetEntry entry;
            entry.key = asset.key;
            entry.type = asset.type;
            // Must follow the same rule as WriteBundle, or the catalog would name an entry the zip
            // does not hold.
            entry.name = asset.name.value_or(fs::path(asset.file).filename().string());
            entry.bundle = index;
            for (const auto& dependency : asset.dependencies) {
                auto found = bundleIndex.find(dependency);
                if (found == bundleIndex.end())
                    throw PackError("asset " + asset.key + " depends on " + dependency +
                                    ", which is no bundle");
                entry.dependencies.push_back(found->second);
            }
            // Taken before the entry is appended, so it is the position the asset is about to get.
            const auto assetIndex = static_cast<std::uint32_t>(catalog.assets.size());
            for (const auto& label : asset.labels) {
                // The map sorts by name, so labelOrder keeps the order of first appearance: labels
                // seen as "b", then "a" are written in that order.
                auto [position, added] = labels.try_emplace(label);
                if (added)
                    labelOrder.push_back(label);
                position->second.push_back(assetIndex);
            }
            catalog.assets.push_back(std::move(entry));
        }
    }
    for (const auto& label : labelOrder)
        catalog.labels.push_back({label, labels[label]});

    const std::string json = WriteCatalogJson(catalog);
    // Hashes the very text written below. Adding a line end to only one of them would make the
    // hash file disagree with the catalog.
    result.catalogHash = platform::content::ContentHash(
        std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    result.catalogFile = options.catalogFolder / (description.catalogName + ".json");
    result.hashFile = options.catalogFolder / (description.catalogName + ".hash");
    result.manifestFile = builtinFolder / "builtin_bundles.json";
    WriteFile(result.catalogFile, json);
    WriteFile(result.hashFile, result.catalogHash);
    // Written even when no bundle is shipped, with an empty list.
    WriteFile(result.manifestFile, ManifestJson(shipped));
    return result;
}

}  // namespace tools
