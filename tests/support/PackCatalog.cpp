/*
 * Turns assets held in memory into a packed catalog: it writes each one to a source file,
 * describes a bundle around it, and hands the description to tools::PackContent. Source files are
 * named by index, so keys and names with slashes or duplicates cannot disturb the paths.
 */
#include "support/PackCatalog.h"

#include <fstream>
#include <stdexcept>

namespace test_support {

namespace fs = std::filesystem;

tools::PackResult PackCatalog(const std::string& catalog, const std::vector<PackedAsset>& assets,
                              const PackPlaces& places) {
    const fs::path sources = places.workFolder / catalog;
    fs::create_directories(sources);
    tools::PackDescription description;
    description.catalogName = catalog;
    for (std::size_t index = 0; index < assets.size(); ++index) {
        const std::string file = std::to_string(index);
        std::ofstream stream(sources / file, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(assets[index].bytes.data()),
                     static_cast<std::streamsize>(assets[index].bytes.size()));
        // Flushing here brings out write errors that would otherwise surface in the stream's
        // destructor, where nobody sees them.
        if (!stream.flush())
            throw std::runtime_error("cannot write " + (sources / file).string());
        tools::PackAsset asset;
        asset.key = assets[index].key;
        asset.file = file;
        asset.name = assets[index].name;
        // For catalog "Main", the first asset goes into "Main_0.bundle".
        description.bundles.push_back({catalog + "_" + file + ".bundle", false, {asset}});
    }
    tools::PackOptions options;
    options.assetsFolder = sources;
    options.catalogFolder = places.versionFolder / catalog;
    options.bundleFolder = places.bundleFolder;
    options.builtinFolder = places.workFolder / "builtin";
    options.baseAddress = places.baseAddress;
    return tools::PackContent(description, options);
}

}  // namespace test_support
