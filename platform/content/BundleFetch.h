#pragma once

#include <string>

#include "content/BundleBytes.h"
#include "content/BundleFetchJobs.h"
#include "content/ExpectedBundle.h"
#include "content/OperationHandle.h"

namespace platform::content {

// Fetches bundles for the loads of the content system, one fetch per bundle
// (name and content hash) in flight, shared by every load that needs it.
// Main thread; nothing blocks.
class BundleFetch {
public:
    BundleFetch() = delete;

    // The fetch of the bundle from `address` (after the transform), started
    // now unless one of the same bundle is in flight, whose handle is then
    // given. A local file ("file://" or a path) is read and checked on the
    // engine's worker pool; an http(s) bundle comes from the bundle cache when
    // an intact copy is there (read and checked on the pool), else it is
    // downloaded (DownloadBundle). The handle succeeds with the checked bytes
    // or fails with the reason; whatever is raised inside fails it too.
    // `onBytes`, when given, runs on the worker that checks the bytes, before
    // the handle succeeds, if that check is still to come; otherwise it never
    // runs, and the caller reads the handle's bytes itself.
    static OperationHandle<BundleBytes> Start(const ExpectedBundle& bundle, const std::string& address,
                                              BundleFetchJobs::Job onBytes = {});

    // Test-only: forgets the fetches in flight (Engine::ResetForTests ends
    // their tasks).
    static void ResetForTests();
};

}  // namespace platform::content
