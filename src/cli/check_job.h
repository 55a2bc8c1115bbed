// One file checked by the command line (--check): opened as a conversion
// opens its input, read once, nothing written; reported as lines of text
// or as one JSON object.
#pragma once

#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace plyswap::cli {

struct CheckRequest {
    std::string input;  // as typed; "-" for standard input
    bool json = false;
    bool strict = false;
};

struct CheckResult {
    // failed (could not be read), refused (errors), warned, or converted (sound).
    Status status = converted;
    // Lines for standard output: the report.
    std::vector<std::string> report;
    // Lines for standard error, each to follow the program's name.
    std::vector<std::string> errors;
};

CheckResult check_one(const CheckRequest& request);

}  // namespace plyswap::cli
