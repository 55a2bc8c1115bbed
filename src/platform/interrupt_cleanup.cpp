#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace plyswap::platform {

namespace {

// Two buffers, so that the name the handler may be reading is never the one
// being written; the index says which holds the name now, -1 for none.
struct FileToRemove {
    int folder = -1;
    char name[NAME_MAX + 1];
};
FileToRemove files[2];
std::atomic<int> current{-1};
std::atomic<bool> line_open{false};

void on_interrupt(int signal_number) {
    const int which = current.load();
    if (which >= 0) {
        // Async-signal-safe, as are write and _exit.
        ::unlinkat(files[which].folder, files[which].name, 0);
    }
    if (line_open.load()) {
        constexpr char erase_line[] = "\r\033[2K";
        (void)!::write(STDERR_FILENO, erase_line, sizeof erase_line - 1);
    }
    ::_exit(128 + signal_number);
}

}  // namespace

void install_interrupt_cleanup() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal_number, &action, nullptr);
    }
}

void set_terminal_line_open(bool open) {
    line_open.store(open);
}

void set_file_to_remove_on_interrupt(int folder, const std::string& name) {
    if (folder < 0 || name.empty() || name.size() > NAME_MAX) {
        current.store(-1);
        return;
    }
    const int next = current.load() == 0 ? 1 : 0;
    files[next].folder = folder;
    std::memcpy(files[next].name, name.c_str(), name.size() + 1);
    current.store(next);
}

}  // namespace plyswap::platform
