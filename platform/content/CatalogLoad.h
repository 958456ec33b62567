#pragma once

#include <memory>
#include <string>

#include "content/OperationHandle.h"
#include "content/ResourceLocator.h"
#include "engine/Task.h"

namespace platform::content {

// One catalog load of ContentSystem::LoadContentCatalogAsync: passes the
// catalog's location (its address as internal id and primary key, type
// "Catalog") through the internal-id transform, reads the catalog from the
// address it gives (http(s) through the HTTP client, otherwise a local file),
// parses it, adds the locator to the loaded ones and completes the operation
// with it, keeping the bytes read on the operation (LoadedBytes); any failure
// completes the operation as failed with its message. Main thread; a
// frame-stepped task started by the engine. The local read and the parse run on
// a worker of the engine's pool; the locator comes back to the main thread
// whole, at a later frame.
using CatalogOperation = detail::OperationState<std::shared_ptr<const ResourceLocator>>;
engine::Task<> RunCatalogLoad(std::shared_ptr<CatalogOperation> operation, std::string address);

}  // namespace platform::content
