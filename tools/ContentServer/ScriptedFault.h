#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ContentServer/Fault.h"

namespace tools {

// A fault given on the content server's command line as "PATH=FAULT": FAULT is
// a Fault::Parse form; a PATH ending in "*" names the prefix before the "*"
// ("/bundles/*", or "*" for every path).
struct ScriptedFault {
    std::string path;
    bool isPrefix = false;
    Fault fault;

    // None when the text has no "=", an empty PATH or an invalid FAULT.
    static std::optional<ScriptedFault> Parse(std::string_view text);
};

}  // namespace tools
