// plyswap-convert: the command line. Converts INPUT into OUTPUT, each FILE
// in place, or several inputs merged into OUTPUT, with no dialogs: a failure
// ends that file with a message and leaves its output as it was. The exit status is the most severe
// of all files': 3 a file could not be opened, read, written or replaced, then 1 refused, then 4
// converted with a warning, then 0; 2 is wrong usage.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "app/convert_options.h"
#include "cli/check_job.h"
#include "cli/convert_job.h"
#include "cli/shown_name.h"
#include "platform/interrupt_cleanup.h"
#include "platform/terminal.h"
#include "values/numbers.h"

namespace {

using namespace plyswap;

constexpr const char* program = "plyswap-convert";

int check_files(const app::ConvertCommand& command) {
    ::signal(SIGPIPE, SIG_IGN);
    cli::Status status = cli::converted;
    for (const std::string& name : command.names) {
        cli::CheckRequest request{name, command.json, command.strict};
        request.figures = command.stats;
        request.verdict_line = command.verdict_line;
        const cli::CheckResult result = cli::check_one(request);
        for (const std::string& line : result.report) {
            std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
        for (const std::string& line : result.errors) {
            std::fprintf(stderr, "%s: %s\n", program, line.c_str());
        }
        status = cli::more_severe(status, result.status);
    }
    return status;
}

int run(int argc, char** argv) {
    std::variant<app::ConvertCommand, int> read = app::read_command_line(argc, argv);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const app::ConvertCommand& command = std::get<app::ConvertCommand>(read);
    if (command.form == app::Form::check) {
        return check_files(command);
    }

    values::set_floating_point_environment();
    platform::install_interrupt_cleanup();
    // A file size limit fails the write with a message instead of ending the
    // process; a closed pipe on standard output likewise.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    const bool on_terminal = !command.quiet && platform::is_terminal(STDERR_FILENO);
    const auto request = [&](const std::string& input, const std::string& output) {
        cli::JobRequest job;
        job.input = input;
        job.output = output;
        job.in_place = command.form == app::Form::in_place;
        job.to = command.to;
        job.show_progress = on_terminal;
        job.reshape = command.reshape;
        job.plain_header = command.plain_header;
        job.float_as_double = command.float_as_double;
        job.repair = command.repair;
        return job;
    };
    std::vector<cli::JobRequest> jobs;
    if (command.form == app::Form::in_place) {
        for (const std::string& name : command.names) {
            jobs.push_back(request(name, name));
        }
    } else if (command.form == app::Form::merge) {
        cli::JobRequest job = request("", command.names.back());
        job.merged.assign(command.names.begin(), command.names.end() - 1);
        jobs.push_back(job);
    } else {
        jobs.push_back(request(command.names[0], command.names[1]));
    }
    cli::Jobs files;
    cli::Status status = cli::converted;
    for (const auto& job : jobs) {
        const cli::JobResult result = files.convert(job);
        for (const std::string& line : result.lines) {
            std::fprintf(stderr, "%s: %s\n", program, line.c_str());
        }
        if (result.status == cli::usage) {
            std::fprintf(stderr, "Try '%s --help' for more information.\n", program);
        }
        if (on_terminal && !result.summary.empty()) {
            std::fprintf(stderr, "%s\n", result.summary.c_str());
        }
        status = cli::more_severe(status, result.status);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Outside any one file's work (reading the options, say): nothing
        // was written.
        std::fprintf(stderr, "%s: not enough memory\n", program);
        return cli::failed;
    }
}
