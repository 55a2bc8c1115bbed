// Runs a program of the project as a shell would, without a shell: its
// arguments, standard output and error captured, optionally with a limit on
// the size of the files it writes (by default the signal for a file grown
// past it ignored, so the write fails with EFBIG instead, as on a full
// disk), a limit on its address space, a umask of its own, and standard
// input read from a file or FIFO.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace plyswap::testing {

struct CommandOptions {
    std::optional<std::uint64_t> file_size_limit;  // bytes
    // False leaves the signal for a file grown past the limit as a shell
    // leaves it (ending the process), so the command has to handle it.
    bool ignore_file_size_signal = true;
    std::optional<mode_t> umask;
    // The most address space it may take, in bytes (as `ulimit -v` sets it).
    std::optional<std::uint64_t> memory_limit;
    // Read as standard input instead of /dev/null; a FIFO gives a pipe.
    std::string standard_input;
};

// A run whose files may not grow past `bytes`; the signal for one grown past
// it ignored, or left as a shell leaves it.
CommandOptions file_size_limited(std::uint64_t bytes, bool ignore_signal);

struct CommandResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Started, and not yet waited for.
class StartedCommand {
public:
    StartedCommand(const std::vector<std::string>& arguments, const CommandOptions& options = {});
    ~StartedCommand();  // kills and reaps it if it still runs
    StartedCommand(const StartedCommand&) = delete;
    StartedCommand& operator=(const StartedCommand&) = delete;

    pid_t pid() const { return pid_; }
    void send_signal(int signal_number);
    // Whether it has not ended yet (it is not reaped by asking).
    bool running() const;
    // Asks `condition` again and again while the command runs: true once it
    // holds; false when the command ended first, or ran on for two minutes
    // (then it is killed).
    bool wait_for(const std::function<bool()>& condition);
    // Waits, as wait_for does, until what it has written to standard output
    // so far satisfies `ready`.
    bool wait_for_output(const std::function<bool(const std::string&)>& ready);
    // Waits for the end; a run longer than two minutes is killed (a hang
    // fails the test, not the suite).
    CommandResult wait();
    // What it has written to standard output so far.
    std::string output_so_far() const;

private:
    TempFolder folder_;
    pid_t pid_ = -1;
    std::optional<CommandResult> result_;
};

CommandResult run_command_line(const std::vector<std::string>& arguments,
                               const CommandOptions& options = {});

}  // namespace plyswap::testing
