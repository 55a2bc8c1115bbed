// Bytes as a message shows them: those that would move a terminal's cursor
// or end a line (a line feed, an escape, any control byte, DEL) written as
// escapes, so that a name or a value from a file keeps a message on one
// line.
#pragma once

#include <string>
#include <string_view>

namespace plyswap::values {

// "\n", "\t", "\r", and "\xNN" for the other control bytes and DEL.
std::string escaped_bytes(std::string_view text);

}  // namespace plyswap::values
