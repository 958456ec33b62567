#pragma once

#include <string>
#include <string_view>

namespace platform::content {

// How the content system reads an address (after the internal-id transform).
// Any thread; pure.

// An http(s) address (net::IsHttpAddress) is read through the HTTP client;
// anything else is a local file: "file://" followed by a path, or a plain path,
// taken literally (no %-decoding). "file:///abs" reads "/abs", "file:////abs"
// reads "//abs" (the same file).
std::string LocalPath(std::string_view address);

// The whole-request limit of the content system's downloads: its own limit,
// shortened by EngineSettings::testNetworkTimeoutSeconds. Main thread.
double RequestTimeoutSeconds();

}  // namespace platform::content
