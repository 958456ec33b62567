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
// (BundleFetch), reads the asset's entry from its own bundle (on the worker
// that checked the bundle's bytes, in the fetch's job, when the fetch is still
// before its check) and completes the operation with it once every bundle is
// there; any failure completes it as failed with its message, the first
// bundle's that failed before the read's.
// Main thread; a frame-stepped task started by the engine.
using TextAssetOperation = detail::OperationState<TextAsset>;
engine::Task<> RunTextAssetLoad(std::shared_ptr<TextAssetOperation> operation, std::string key);

}  // namespace platform::content
