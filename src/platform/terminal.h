// What the command needs to know of a terminal: whether a descriptor is one,
// and how many columns it has now.
#pragma once

#include <cstddef>

namespace plyswap::platform {

bool is_terminal(int descriptor);
// The terminal's width in columns; 0 when it cannot tell.
std::size_t terminal_columns(int descriptor);

}  // namespace plyswap::platform
