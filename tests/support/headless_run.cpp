#include "support/headless_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "support/temp_folder.h"

namespace plyswap::testing {

HeadlessResult run_headless(const std::string& script, const std::string& wrapper,
                            const std::string& program) {
    TempFolder folder;
    write_file(folder / "script", script);
    // A bound far above any run's length, so a hanging run fails the test
    // instead of the suite. GNU time writes the peak resident set in KiB.
    const std::string command = "timeout 150 /usr/bin/time -f %M -o " + (folder / "peak") + " " +
                                wrapper + " " + program + " < " + (folder / "script") + " > " +
                                (folder / "page") + " 2> " + (folder / "errors");
    const int raw = std::system(command.c_str());
    HeadlessResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream page(read_file(folder / "page"));
    for (std::string row; std::getline(page, row);) {
        result.page.push_back(row);
    }
    result.errors = read_file(folder / "errors");
    // The last line; a line before it tells of a signal that ended the run.
    std::istringstream peak(read_file(folder / "peak"));
    for (std::string line; std::getline(peak, line);) {
        char* end = nullptr;
        const long kib = std::strtol(line.c_str(), &end, 10);
        result.peak_kib = end != line.c_str() && *end == '\0' ? kib : -1;
    }
    std::istringstream errors(result.errors);
    for (std::string line; std::getline(errors, line);) {
        if (line.rfind("DIALOG ", 0) == 0) {
            result.dialogs.push_back(line.substr(7));
        }
    }
    return result;
}

std::string type_line(const std::string& text) {
    return "text " + text + "\nkey enter\n";
}

}  // namespace plyswap::testing
