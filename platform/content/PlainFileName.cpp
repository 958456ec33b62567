/*
 * Checks a name by its text alone, without touching the file system.
 */
#include "content/PlainFileName.h"

namespace platform::content {

bool IsPlainFileName(std::string_view name) {
    // The explicit length 3 keeps the NUL in the set; a C string would end before it.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace platform::content
