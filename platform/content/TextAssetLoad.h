#pragma once

#include <memory>
#include <string>

#include "content/OperationHandle.h"
#include "content/TextAsset.h"
#include "engine/Task.h"

namespace platform::content {

// One load of ContentSystem::LoadTextAssetAsync: finds the key's first
// "TextAsset" in the loaded locators, passes its location and each of its
// bundles through the internal-id transform, fetches every bundle
// (FetchBundle), reads the asset's entry from its own bundle and completes the
// operation with it; any failure completes it as failed with its message.
// Main thread; a frame-stepped task started by the engine.
using TextAssetOperation = detail::OperationState<TextAsset>;
engine::Task<> RunTextAssetLoad(std::shared_ptr<TextAssetOperation> operation, std::string key);

}  // namespace platform::content
