// A new file given everything about the file it replaces: owner and group,
// permission bits, and every extended attribute, POSIX ACLs among them, but
// those the system's attribute library says to leave (its list of
// attributes no copy should take). Nothing is ever given more access than
// the old file had: where an attribute cannot be carried over, the caller
// is told why and keeps the old file.
#pragma once

#include <string>

namespace plyswap::platform {

// The file to take the attributes from, as it was opened: `descriptor`,
// open for reading when `readable`, else only to be looked at (a file its
// user may replace but not read), when its attributes are listed through
// `path` without following a link.
struct AttributeSource {
    int descriptor = -1;
    bool readable = false;
    std::string path;
};

// Gives the file open as `descriptor` the attributes of `original`.
// Returns an empty text when done, else why not.
std::string carry_attributes(int descriptor, const AttributeSource& original);

}  // namespace plyswap::platform
