/*
 * Ends a headless run from whichever thread gets there first, with the page on standard output as
 * its result.
 */
#include "app/headless/runner_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace plyswap::headless {

void print_page_and_exit(const console::Console* shown, int status) {
    // Only the first ending prints; any other thread ending meanwhile waits.
    static std::mutex ending;
    // Never unlocked: a second thread stays here until the process is gone.
    ending.lock();
    if (shown != nullptr) {
        const console::ConsoleState page = shown->snapshot();
        for (int row = 1; row <= console::page_rows; ++row) {
            std::string text = page.row_text(row);
            // On a blank row the search gives npos, and npos + 1 is 0, so the whole row is cut.
            text.erase(text.find_last_not_of(' ') + 1);
            text.push_back('\n');
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Skips destructors and exit handlers, hence the explicit flushes above.
    std::_Exit(status);
}

void RunnerProcess::exit_process(int status) {
    print_page_and_exit(console_.load(), status);
}

void RunnerProcess::park_forever() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

}  // namespace plyswap::headless
