/*
 * Maps JSON text to a PackDescription and turns the mapper's exception into a PackError.
 */
#include "ContentPacker/PackDescription.h"

#include "ContentPacker/PackError.h"

namespace tools {

PackDescription PackDescription::Parse(std::string_view json) {
    std::optional<PackDescription> description;
    try {
        description = platform::engine::JsonUtility::FromJson<PackDescription>(json);
    } catch (const platform::engine::JsonException& error) {
        throw PackError(std::string("invalid description: ") + error.what());
    }
    // The mapper can also return no value without throwing, and that must not be dereferenced.
    if (!description)
        throw PackError("invalid description: it holds no JSON object");
    return *description;
}

}  // namespace tools
