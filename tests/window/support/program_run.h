// One run of the real window program under a test's X server: started on
// construction, killed at destruction if it is still running.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "window/support/command.h"
#include "window/support/x_window.h"

namespace plyswap::window_test {

class ProgramRun {
public:
    // Starts `program` with `args` and DISPLAY=`display` (and no other change
    // to this process's environment) in `working_dir` (this process's own
    // when empty). Its standard output and error go to a file read by
    // output().
    explicit ProgramRun(const std::string& display, const std::string& working_dir = "",
                        const std::string& program = PLYSWAP_PROGRAM,
                        const std::vector<std::string>& args = {});
    // Kills the program and every process it started that is still running
    // (a message box is shown by a process of its own, which holds the
    // program's connection to the X server and so keeps its window on the
    // screen), and reaps the program.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& display() const { return display_; }

    // Waits up to `within` for the program to end; its exit status, or
    // nothing if it is still running then. Once ended, returns the same
    // status on every call at once.
    std::optional<ExitStatus> wait_exit(milliseconds within);
    // Whether the program is still running, without waiting.
    bool running() { return !wait_exit(milliseconds(0)).has_value(); }

    // The program's top-level window titled "Untitled" (one that was not
    // there before the program started: no window of the lives shown then,
    // whatever its id), polled for until `within`, then
    // moved to 0,0: with no window manager to place it, it shows at -1,-1,
    // and a screenshot cannot capture the row and column off the screen.
    // Throws std::runtime_error (with the program's output and, if it ended,
    // its status) when none shows. The window is looked up by name, as the
    // window library need not record the program's pid on it.
    XWindow find_window(milliseconds within = milliseconds(30000));

    // Everything the program wrote so far to standard output and error.
    std::string output() const;

private:
    std::string display_;
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    std::string output_path_;
    std::vector<XWindow> windows_before_;
};

// Top-level windows whose name is exactly `name` and which are shown, as
// xdotool finds them, each with the life whose name it was; empty when there
// are none.
std::vector<XWindow> visible_windows_named(const std::string& display, const std::string& name);

}  // namespace plyswap::window_test
