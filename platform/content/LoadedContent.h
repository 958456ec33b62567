#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/ContentSystem.h"

namespace platform::content {

// The process-wide state of the content system: the loaded locators and the
// internal-id transform. Main thread only.
class LoadedContent {
public:
    LoadedContent() = delete;

    using LocatorPointer = std::shared_ptr<const ResourceLocator>;

    // Joins the loaded locators, replacing a loaded one with the same id.
    static void Add(const LocatorPointer& locator);
    // In load order.
    static const std::vector<LocatorPointer>& Locators();

    static void SetTransform(ContentSystem::InternalIdTransform transform);

    // The id to load a location from: the transform's (the location's own when
    // none is installed), else why there is none (the transform gave none or
    // raised an error). Never throws but for allocation failure.
    struct Transformed {
        std::optional<std::string> id;
        // Set when id is none.
        std::string error;
    };
    static Transformed Transform(const ResourceLocation& location);

    // Forgets the locators and the transform.
    static void Reset();
};

}  // namespace platform::content
