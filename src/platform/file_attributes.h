// A new file given everything about the file it replaces: owner and group,
// permission bits, and every extended attribute, POSIX ACLs among them, as
// the system's attribute library copies them. Nothing is ever given more
// access than the old file had: where an attribute cannot be carried over,
// the caller is told why and keeps the old file.
#pragma once

#include <string>

namespace plyswap::platform {

// Gives the file open as `descriptor` (and named `path`) the attributes of
// the regular file `original`. Returns an empty text when done, else why not.
std::string carry_attributes(int descriptor, const std::string& path, const std::string& original);

}  // namespace plyswap::platform
