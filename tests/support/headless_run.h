// Runs the headless program on a script and collects what it leaves: the
// final page, the dialogs shown, the exit status and the peak memory.
#pragma once

#include <string>
#include <vector>

namespace plyswap::testing {

struct HeadlessResult {
    int status = -1;
    std::vector<std::string> page;     // the 25 rows, trailing blanks cut
    std::vector<std::string> dialogs;  // "caption|text" of every dialog shown
    std::string errors;                // all of standard error
    long peak_kib = -1;                // peak resident memory; -1 when unknown
};

// `wrapper`, when given, is a command the program is started through (such
// as one that changes the user); `program` is the program file to run.
HeadlessResult run_headless(const std::string& script, const std::string& wrapper = "",
                            const std::string& program = PLYSWAP_HEADLESS);

// The script lines that type a name and press Enter.
std::string type_line(const std::string& text);

}  // namespace plyswap::testing
