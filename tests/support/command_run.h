// Runs a program of the project as a shell would, without a shell: its
// arguments, standard output and error captured, optionally with a limit on
// the size of the files it writes (the signal for a file grown past it
// ignored, so the write fails with EFBIG instead, as on a full disk).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace plyswap::testing {

struct CommandOptions {
    std::optional<std::uint64_t> file_size_limit;  // bytes
};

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
