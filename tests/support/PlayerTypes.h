#pragma once

#include <string>

namespace test_support {

// Empties the type registry, then registers the types a boot creates by name (the engine's UI types, the
// start-up layer's) in one module named `moduleName`, as the player does. Main thread.
void RegisterPlayerTypes(const std::string& moduleName);

}  // namespace test_support
