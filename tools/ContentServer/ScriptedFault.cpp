#include "ContentServer/ScriptedFault.h"

namespace tools {

std::optional<ScriptedFault> ScriptedFault::Parse(std::string_view text) {
    // Paths may hold "=", faults never do.
    auto equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0)
        return std::nullopt;
    auto fault = Fault::Parse(text.substr(equals + 1));
    if (!fault)
        return std::nullopt;

    std::string_view path = text.substr(0, equals);
    bool isPrefix = path.ends_with('*');
    if (isPrefix)
        path.remove_suffix(1);
    return ScriptedFault{std::string(path), isPrefix, *fault};
}

}  // namespace tools
