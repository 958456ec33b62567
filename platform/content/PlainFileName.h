#pragma once

#include <string_view>

namespace platform::content {

// True for one plain file name: not empty, not "." or "..", and without "/", "\" or NUL, so that it names a
// file or folder right inside the folder it is joined to (catalog names and bundle names become folder and
// file names of the caches and of the packer's output). Pure.
bool IsPlainFileName(std::string_view name);

}  // namespace platform::content
