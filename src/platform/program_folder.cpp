/*
 * Reads the running program's own path from /proc/self/exe, cuts off the file name and changes to
 * the folder that remains.
 */
#include "platform/program_folder.h"

#include <unistd.h>
#include <string>
#include <vector>

namespace plyswap::platform {

void enter_program_folder() {
    std::vector<char> path(65536);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return;
    }
    std::string folder(path.data(), static_cast<std::size_t>(length));
    const auto cut = folder.find_last_of('/');
    if (cut == std::string::npos) {
        return;
    }
    // A program directly in the root keeps the slash, since cutting at 0 would leave an empty
    // name.
    folder.resize(cut == 0 ? 1 : cut);
    if (::chdir(folder.c_str()) != 0) {
        return;  // relative names stay relative to the starting folder
    }
}

}  // namespace plyswap::platform
