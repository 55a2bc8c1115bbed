// Runs a helper command (Xvfb, xdotool, import, xwininfo, the headless
// program) without a shell, with DISPLAY set explicitly, and collects what it
// printed. Also the deadline loop every waiting helper here is built on.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace plyswap::window_test {

using std::chrono::milliseconds;

// How a child process ended.
struct ExitStatus {
    bool exited = false;  // ended through exit(); `code` holds its status
    int code = -1;
    int signal = 0;  // the signal that ended it, when not `exited`
    bool operator==(const ExitStatus&) const = default;
    // "exit status 1" or "killed by signal 11 (Segmentation fault)".
    std::string describe() const;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);
ExitStatus exit_status_from_wait(int raw);
inline ExitStatus exited_with(int code) {
    return {true, code, 0};
}

struct CommandResult {
    ExitStatus status;
    bool timed_out = false;  // killed at the deadline; `status` is then the kill
    std::string out;
    std::string err;
    bool ok() const { return !timed_out && status == exited_with(0); }
    // The command line, its status and its standard error, for failure messages.
    std::string describe(const std::vector<std::string>& argv) const;
};

// Runs `argv` (argv[0] looked up in PATH) with DISPLAY set to `display` (left
// out when empty), `input` on its standard input, and kills it if it has not
// ended within `within`.
CommandResult run_command(const std::vector<std::string>& argv, const std::string& display,
                          milliseconds within = milliseconds(60000), const std::string& input = "");

// Like run_command, but throws std::runtime_error with the command's
// standard error unless it ended with status 0; returns its standard output.
std::string checked_output(const std::vector<std::string>& argv, const std::string& display,
                           milliseconds within = milliseconds(60000));

// The environment of this process with DISPLAY replaced by `display`
// (removed when empty), as NAME=VALUE strings for execve.
std::vector<std::string> environment_with_display(const std::string& display);

// Forks and execs `argv` (argv[0] looked up in PATH) with `environment`; the
// child changes to `working_dir` when it is not empty, takes its standard
// input, output and error from the descriptors given (/dev/null for -1), and
// is killed when the thread that started it ends, so nothing outlives a
// crashed test. The child leads a new process group (its pid is the group's
// id), so kill(-pid, ...) reaches the processes it forks too. Returns the
// child's pid; throws if fork fails. A failing exec or chdir ends the child
// with status 127.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& working_dir, int in_fd, int out_fd, int err_fd);

// Calls `done` every `every` until it returns true or `within` has passed;
// returns whether it did. `done` is always called at least once, and once more
// at the deadline, so a slow poll still gets its last look.
bool poll_until(const std::function<bool()>& done, milliseconds within,
                milliseconds every = milliseconds(50));

}  // namespace plyswap::window_test
