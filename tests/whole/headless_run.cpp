/*
 * Runs the headless program once on a script of keys and collects its exit status, page rows,
 * error text and dialog lines through files in a temporary folder.
 */
#include "whole/headless_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "support/temp_folder.h"

namespace plyswap::testing {

HeadlessResult run_headless(const std::string& script) {
    TempFolder folder;
    write_file(folder / "script", script);
    // A bound far above any run's length, so a hanging run fails the test
    // instead of the suite.
    const std::string command = "timeout 150 " + std::string(PLYSWAP_HEADLESS) + " < " +
                                (folder / "script") + " > " + (folder / "page") + " 2> " +
                                (folder / "errors");
    const int raw = std::system(command.c_str());
    HeadlessResult result;
    // A run stopped by timeout gives 124, and a shell that did not exit normally gives -1, so
    // neither passes for 0.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream page(read_file(folder / "page"));
    for (std::string row; std::getline(page, row);) {
        result.page.push_back(row);
    }
    result.errors = read_file(folder / "errors");
    std::istringstream errors(result.errors);
    for (std::string line; std::getline(errors, line);) {
        // Searching back from position 0 matches only at the line's start; "DIALOG " is 7 bytes,
        // so "DIALOG a" yields "a".
        if (line.rfind("DIALOG ", 0) == 0) {
            result.dialogs.push_back(line.substr(7));
        }
    }
    return result;
}

std::string type_line(const std::string& text) {
    // A line feed inside the text would start a new script line.
    return "text " + text + "\nkey enter\n";
}

}  // namespace plyswap::testing
