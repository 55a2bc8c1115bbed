// A file name as the command prints it: bytes that would move the cursor or
// change the terminal (a line feed, an escape, any control byte) shown as
// escapes instead, so one message stays one line; "-" as the stream it
// stands for.
#pragma once

#include <string>
#include <string_view>

namespace plyswap::cli {

// "\n", "\t", "\r" and "\xNN" for the other control bytes and DEL.
std::string escaped(std::string_view text);

std::string shown_input(const std::string& name);   // "-" is "standard input"
std::string shown_output(const std::string& name);  // "-" is "standard output"

}  // namespace plyswap::cli
