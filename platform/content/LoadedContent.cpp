/*
 * Holds the loaded locators and the internal-id transform for the whole process and applies the
 * transform to locations. Errors derived from std::exception that the transform raises come back
 * as text, so loads handle them like a missing id.
 */
#include "content/LoadedContent.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace platform::content {

namespace {

struct State {
    ContentSystem::InternalIdTransform transform;
    std::vector<LoadedContent::LocatorPointer> locators;
};

// Built on first use, so it does not depend on the initialization order of other statics.
State& Current() {
    static State state;
    return state;
}

}  // namespace

void LoadedContent::Add(const LocatorPointer& locator) {
    auto& locators = Current().locators;
    auto same = std::find_if(locators.begin(), locators.end(),
                             [&](const LocatorPointer& loaded) { return loaded->Id() == locator->Id(); });
    // Replacing in place keeps the old locator's position in the load order, and so its precedence
    // in key lookups. The old one lives on while someone else still holds its pointer.
    if (same != locators.end())
        *same = locator;
    else
        locators.push_back(locator);
}

const std::vector<LoadedContent::LocatorPointer>& LoadedContent::Locators() {
    return Current().locators;
}

void LoadedContent::SetTransform(ContentSystem::InternalIdTransform transform) {
    Current().transform = std::move(transform);
}

LoadedContent::Transformed LoadedContent::Transform(const ResourceLocation& location) {
    const auto& transform = Current().transform;
    // Calling an empty std::function would throw, so the location's own id is used directly.
    if (!transform)
        return {location.internalId, {}};
    try {
        auto id = transform(&location);
        if (!id)
            return {std::nullopt,
                    fmt::format("the internal-id transform gave no id for \"{}\"", location.primaryKey)};
        // The copy is needed because a borrowed id is valid only as long as its location.
        return {id->ToString(), {}};
    } catch (const std::exception& error) {
        return {std::nullopt, fmt::format("the internal-id transform failed for \"{}\": {}",
                                          location.primaryKey, error.what())};
    }
}

void LoadedContent::Reset() {
    Current().transform = nullptr;
    Current().locators.clear();
}

}  // namespace platform::content
