#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/ExpectedBundle.h"
#include "engine/Task.h"

namespace platform::content {

// Fetches the bytes of one bundle from its address (after the transform):
// a local file is read in place; an http(s) bundle comes from the bundle cache
// when an intact copy is there, else it is downloaded and kept in the cache
// (a cache that cannot keep it costs a warning and a later download). Every
// source is checked against the catalog's size and content hash. Main thread;
// a frame-stepped task that fails with a message, never with an error.
struct FetchedBundle {
    std::vector<std::uint8_t> bytes;
    // Set on failure.
    std::optional<std::string> error;
};
engine::Task<FetchedBundle> FetchBundle(ExpectedBundle bundle, std::string address);

}  // namespace platform::content
