// Process control of headless runs: the process ends by printing the page
// (25 rows, trailing blanks cut, bytes as they are) and exiting with the
// program's status.
#pragma once

#include <atomic>

#include "console/console.h"
#include "platform/process_control.h"

namespace plyswap::headless {

class RunnerProcess final : public platform::ProcessControl {
public:
    // The console whose page is printed at the end; set once it exists.
    void set_console(const console::Console* shown) { console_.store(shown); }

    [[noreturn]] void exit_process(int status) override;
    [[noreturn]] void park_forever() override;

private:
    std::atomic<const console::Console*> console_{nullptr};
};

// Prints the page as the runner's result, then ends the process.
[[noreturn]] void print_page_and_exit(const console::Console* shown, int status);

}  // namespace plyswap::headless
