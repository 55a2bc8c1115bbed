// Makes the folder that holds the program file the current directory, so
// relative file names are taken relative to the program, wherever it was
// started from. A failure is ignored: names are then relative to the folder
// the program was started from.
#pragma once

namespace plyswap::platform {

void enter_program_folder();

}  // namespace plyswap::platform
