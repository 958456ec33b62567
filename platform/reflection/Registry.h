#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reflection/Module.h"

namespace platform::reflection {

// The process-wide list of code modules, in the order they were added, and
// type lookup by full name. Main thread only; lookups never throw. Modules,
// and the types in them, live until ResetForTests.
class Registry {
public:
    // A new empty module listed after every module added before. Names may
    // repeat (the same code loaded twice gives two modules); raises
    // ReflectionError for an empty name.
    static Module& AddModule(std::string name);
    // The first module added under exactly this simple name, or nullptr.
    static const Module* FindModule(std::string_view name);
    // Every module, in the order added.
    static std::vector<const Module*> Modules();
    // The type with exactly this full name in the first module (in the order
    // added) that has one, or nullptr.
    static const Type* FindType(std::string_view fullName);

    // Test-only: forgets every module and type.
    static void ResetForTests();
};

}  // namespace platform::reflection
