// Ctrl+C, and the other signals that end a program run from a terminal,
// while a temporary file is being written: the file is removed and the
// process ends at once with 128 plus the signal's number (130 for Ctrl+C),
// leaving the file it was to replace as it was.
#pragma once

#include <string>

namespace plyswap::platform {

// Installs the handlers, once, for the rest of the process.
void install_interrupt_cleanup();

// The temporary file to remove if a signal comes: its name in the folder
// open as `folder`, or none (an empty name). Called by the one thread that
// writes it.
void set_file_to_remove_on_interrupt(int folder, const std::string& name);

// Whether a line is being redrawn on the terminal (a progress bar), which a
// signal then erases before the process ends, so the shell's prompt starts
// on a clean line.
void set_terminal_line_open(bool open);

}  // namespace plyswap::platform
