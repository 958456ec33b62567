/*
 * Turns catalog parts into one line of JSON. The ordered JSON type keeps members in the order they
 * are added here, so equal content gives equal text, and thus an equal hash for a caller that
 * hashes it.
 */
#include "ContentPacker/CatalogWriter.h"

#include <nlohmann/json.hpp>

namespace tools {

std::string WriteCatalogJson(const CatalogContent& content) {
    using Json = nlohmann::ordered_json;
    Json bundles = Json::array();
    for (const auto& bundle : content.bundles)
        bundles.push_back({{"name", bundle.name},
                           {"internalId", bundle.internalId},
                           {"size", bundle.size},
                           {"hash", bundle.hash}});
    Json assets = Json::array();
    for (const auto& asset : content.assets) {
        Json entry = {{"key", asset.key}};
        // Without a type the member is left out, not written as null.
        if (asset.type)
            entry["type"] = *asset.type;
        entry["name"] = asset.name;
        // A number, not a name: dependencies and label assets are likewise written as the numbers
        // the caller supplies.
        entry["bundle"] = asset.bundle;
        if (!asset.dependencies.empty())
            entry["dependencies"] = asset.dependencies;
        assets.push_back(std::move(entry));
    }
    Json labels = Json::array();
    for (const auto& label : content.labels)
        labels.push_back({{"key", label.key}, {"assets", label.assets}});
    Json catalog = {{"formatVersion", 1},
                    {"locatorId", content.locatorId},
                    {"bundles", std::move(bundles)},
                    {"assets", std::move(assets)},
                    {"labels", std::move(labels)}};
    return catalog.dump();
}

}  // namespace tools
