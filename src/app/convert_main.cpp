// plyswap-convert: the command line. Converts INPUT into OUTPUT, or each FILE
// in place, with the same engine and the same rules as the window tool, and
// no dialogs: a failure ends that file with a message and leaves its output
// as it was. The exit status is the highest of all files': 0 converted (or
// already in the byte order asked for), 1 refused, 2 wrong usage, 3 a file
// could not be opened, read, written or replaced, 4 converted with a warning.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/convert/convert_job.h"
#include "platform/interrupt_cleanup.h"
#include "values/numbers.h"

namespace {

using namespace plyswap;
using app::convert::Status;

constexpr const char* program = "plyswap-convert";

int run(int argc, char** argv) {
    CLI::App command{
        "plyswap-convert [OPTIONS] INPUT OUTPUT\n"
        "plyswap-convert [OPTIONS] --in-place FILE...\n\n"
        "Rewrites binary PLY files with the other byte order: big-endian becomes\n"
        "little-endian and the other way round. Layouts the header declares\n"
        "convert as declared; a file that cannot be converted is refused and\n"
        "nothing is written. The output is written whole or not at all.",
        program};
    command.footer(
        "Exit status: 0 converted (or already in the byte order asked for), 1 refused,\n"
        "2 wrong usage, 3 a file could not be opened, read, written or replaced,\n"
        "4 converted with a warning; with several files, the highest.");
    command.set_version_flag("--version", std::string(program) + " " + PLYSWAP_VERSION);
    std::string to;
    bool in_place = false;
    bool quiet = false;
    std::vector<std::string> names;
    command.add_option("--to", to, "Write this byte order; a file already in it is left as it is")
        ->check(CLI::IsMember({"big", "little"}));
    command.add_flag("--in-place", in_place,
                     "Convert each FILE in place (needs room for one copy beside it)");
    command.add_flag("-q,--quiet", quiet, "No progress bar and no summary on a terminal");
    command.add_option("files", names, "INPUT OUTPUT, or the FILEs to convert in place")
        ->required();
    try {
        command.parse(argc, argv);
        if (!in_place && names.size() != 2) {
            throw CLI::ValidationError("files", "needs INPUT and OUTPUT, or --in-place");
        }
    } catch (const CLI::ParseError& error) {
        const int shown = command.exit(error);
        return shown == 0 ? 0 : Status::usage;
    }

    values::set_floating_point_environment();
    platform::install_interrupt_cleanup();
    const bool on_terminal = !quiet && ::isatty(STDERR_FILENO) == 1;
    std::optional<conversion::ByteOrder> order;
    if (!to.empty()) {
        order = to == "big" ? conversion::ByteOrder::big : conversion::ByteOrder::little;
    }
    std::vector<app::convert::JobRequest> jobs;
    if (in_place) {
        for (const std::string& name : names) {
            jobs.push_back({name, name, true, order, on_terminal});
        }
    } else {
        jobs.push_back({names[0], names[1], false, order, on_terminal});
    }
    int status = Status::converted;
    for (const auto& job : jobs) {
        const app::convert::JobResult result = app::convert::convert_file(job);
        for (const std::string& line : result.errors) {
            std::fprintf(stderr, "%s: %s\n", program, line.c_str());
        }
        if (on_terminal && !result.summary.empty()) {
            std::fprintf(stderr, "%s\n", result.summary.c_str());
        }
        status = std::max(status, static_cast<int>(result.status));
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
