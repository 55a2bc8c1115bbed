// One file checked by the command line (--check), and with --stats the
// figures of its values worked out on the same pass: opened as a
// conversion opens its input, read once, nothing written; reported as
// lines of text or as one JSON object.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace plyswap::cli {

struct CheckRequest {
    std::string input;  // as typed; "-" for standard input
    bool json = false;
    bool strict = false;
    // Where a JSON object goes, with its line end: written as it is made,
    // so that a long one is never held whole. Every file gets one, a file
    // that cannot be opened or read too.
    std::FILE* json_out = stdout;
    // --stats: the figures too; `verdict_line` (with --check) keeps the
    // line of a sound file. The lines then go to `text_out` as they are
    // made, none in the result.
    bool figures = false;
    bool verdict_line = true;
    std::FILE* text_out = stdout;
    // A test's seam: once the first piece of a binary body has been read,
    // or the first bytes of a text body seen in place.
    std::function<void()> after_first_piece = nullptr;
};

struct CheckResult {
    // failed (could not be read), refused (errors), warned, or converted (sound).
    Status status = converted;
    // Lines for standard output: the report (with json, none: the object
    // has gone to json_out).
    std::vector<std::string> report;
    // Lines for standard error, each to follow the program's name.
    std::vector<std::string> errors;
};

CheckResult check_one(const CheckRequest& request);

}  // namespace plyswap::cli
