#pragma once

#include <memory>
#include <string>

#include "content/BundleBytes.h"
#include "content/BundleFetchJobs.h"
#include "content/ExpectedBundle.h"
#include "engine/Task.h"

namespace platform::content {

// Downloads one bundle from an http(s) address and keeps it in the bundle
// cache at `cachePath`. The body is taken as it arrives, into room for the
// catalog's size; its content hash is computed on the engine's worker pool as
// the bytes arrive; the check against the catalog and the cache write (flushed
// to the disk) run on the pool, and so do the fetch's jobs, with the checked
// bytes, on the worker that checked them. A cache that cannot keep the bundle costs a
// warning line and a later download. Main thread; a frame-stepped task that
// fails with a message; it raises only what allocation raises.
engine::Task<FetchedBundle> DownloadBundle(ExpectedBundle bundle, std::string address, std::string cachePath,
                                           std::shared_ptr<BundleFetchJobs> jobs);

}  // namespace platform::content
