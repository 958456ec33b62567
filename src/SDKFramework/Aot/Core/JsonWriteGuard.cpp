#include "SDKFramework/Aot/Core/JsonWriteGuard.h"

#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace Brul::SDKFramework {

namespace {

struct Writing {
    const void* object;
    std::type_index type;
};

// The objects being written on this thread, outermost first.
thread_local std::vector<Writing> writing;

}  // namespace

JsonWriteGuard::JsonWriteGuard(const void* object, const std::type_info& type) {
    if (writing.size() >= MaxDepth)
        throw std::length_error("the object nests deeper than " + std::to_string(MaxDepth) + " levels");
    for (const auto& outer : writing)
        if (outer.object == object && outer.type == type)
            throw std::invalid_argument("the object refers back to itself");
    writing.push_back({object, type});
}

JsonWriteGuard::~JsonWriteGuard() {
    writing.pop_back();
}

}  // namespace Brul::SDKFramework
