// plyswap-convert: the command line. Converts INPUT into OUTPUT, or each FILE
// in place, with no dialogs: a failure ends that file with a message and
// leaves its output as it was. The exit status is the most severe of all
// files': 3 a file could not be opened, read, written or replaced, then 1
// refused, then 4 converted with a warning, then 0; 2 is wrong usage.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "cli/check_job.h"
#include "cli/convert_job.h"
#include "cli/shown_name.h"
#include "platform/interrupt_cleanup.h"
#include "platform/terminal.h"
#include "values/numbers.h"

namespace {

using namespace plyswap;

constexpr const char* program = "plyswap-convert";

// Help with the two forms of the command once, at the top, where manual
// page generators look for them.
class HelpLayout final : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override {
        return "Usage: plyswap-convert [OPTIONS] INPUT OUTPUT\n"
               "  or:  plyswap-convert [OPTIONS] --in-place FILE...\n"
               "  or:  plyswap-convert --check [--json] [--strict] FILE...\n";
    }
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        std::ostringstream out;
        // The operands are named in the usage and the description, not
        // listed as the option library's one positional.
        out << make_usage(app, name) << "\n"
            << app->get_description() << "\n"
            << make_groups(app, mode) << "\n"
            << make_footer(app);
        return out.str();
    }
};

int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program,
                 message.c_str(), program);
    return cli::usage;
}

int check_files(const std::vector<std::string>& names, bool json, bool strict) {
    ::signal(SIGPIPE, SIG_IGN);
    cli::Status status = cli::converted;
    for (const std::string& name : names) {
        const cli::CheckResult result = cli::check_one({name, json, strict});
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
    CLI::App command{
        "Converts PLY files between their three encodings: ASCII, binary\n"
        "big-endian and binary little-endian. Without --to, a binary file gets\n"
        "the other byte order and an ASCII file becomes binary little-endian.\n"
        "The header is kept byte for byte but for its format line's encoding\n"
        "word; bytes after the last record are kept as they are. A file that\n"
        "cannot be converted is refused and nothing is written; the output is\n"
        "written whole or not at all. INPUT or OUTPUT '-' is standard input or\n"
        "output. --check reads each FILE and reports what it holds and every\n"
        "problem found, changing nothing.",
        program};
    command.formatter(std::make_shared<HelpLayout>());
    command.footer(
        "Exit status:\n"
        "  0    converted, or already in the encoding asked for (--check: sound)\n"
        "  1    refused, and nothing written (--check: an error found)\n"
        "  2    wrong usage\n"
        "  3    a file could not be opened, read, written or replaced\n"
        "  4    converted with a warning (--check: a warning found)\n"
        "  130  interrupted (Ctrl+C; also 143 for SIGTERM, 129 for SIGHUP)\n"
        "With several files, the most severe: 3, then 1, then 4, then 0.");
    command.set_version_flag("--version", std::string(program) + " " + PLYSWAP_VERSION);
    std::string to;
    bool in_place = false;
    bool quiet = false;
    std::vector<std::string> names;
    command
        .add_option("--to", to, "Write this encoding (one already in it: copied, or left in place)")
        ->check(CLI::IsMember({"ascii", "big", "little"}))
        ->option_text("ascii|big|little");
    command.add_flag("--in-place", in_place,
                     "Convert each FILE in place (needs room for one copy beside it)");
    command.add_flag("-q,--quiet", quiet, "No progress bar and no summary on a terminal");
    bool check = false;
    bool json = false;
    bool strict = false;
    command.add_flag("--check", check, "Check each FILE and report; nothing is written");
    command.add_flag("--json", json, "With --check: one JSON object a file, one a line");
    command.add_flag("--strict", strict,
                     "With --check: coordinates that are no numbers are warnings, not notes");
    command.add_option("files", names, "INPUT OUTPUT, or the FILEs to convert in place");
    try {
        command.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return command.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return command.exit(version);
    } catch (const CLI::ParseError& error) {
        return usage_error(cli::escaped(error.what()));
    }
    if (names.empty()) {
        return usage_error("no file named: give INPUT and OUTPUT, or --in-place FILE...");
    }
    if (check && (in_place || !to.empty())) {
        return usage_error("--check changes nothing: it takes no --in-place or --to");
    }
    if (!check && (json || strict)) {
        return usage_error("--json and --strict go with --check");
    }
    if (check) {
        return check_files(names, json, strict);
    }
    if (!in_place && names.size() != 2) {
        return usage_error("needs INPUT and OUTPUT, or --in-place FILE... (" +
                           std::to_string(names.size()) +
                           (names.size() == 1 ? " name given)" : " names given)"));
    }
    if (in_place) {
        for (const std::string& name : names) {
            if (name == "-") {
                return usage_error("--in-place converts files, not standard input ('-')");
            }
            if (name.empty()) {
                return usage_error("a FILE named is empty: give each file's name");
            }
        }
    } else if (names[0].empty() || names[1].empty()) {
        // Refused before anything is opened or made.
        return usage_error(std::string(names[0].empty() ? "INPUT" : "OUTPUT") +
                           " is an empty name: give a file's name, or '-'");
    }

    values::set_floating_point_environment();
    platform::install_interrupt_cleanup();
    // A file size limit fails the write with a message instead of ending the
    // process; a closed pipe on standard output likewise.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    const bool on_terminal = !quiet && platform::is_terminal(STDERR_FILENO);
    std::optional<ply::Encoding> order;
    if (to == "ascii") {
        order = ply::Encoding::ascii;
    } else if (to == "big") {
        order = ply::Encoding::binary_big_endian;
    } else if (to == "little") {
        order = ply::Encoding::binary_little_endian;
    }
    std::vector<cli::JobRequest> jobs;
    if (in_place) {
        for (const std::string& name : names) {
            jobs.push_back({name, name, true, order, on_terminal});
        }
    } else {
        jobs.push_back({names[0], names[1], false, order, on_terminal});
    }
    cli::Jobs files;
    cli::Status status = cli::converted;
    for (const auto& job : jobs) {
        const cli::JobResult result = files.convert(job);
        for (const std::string& line : result.lines) {
            std::fprintf(stderr, "%s: %s\n", program, line.c_str());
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
