// One file converted by the command line, all or nothing: the result is
// written to a temporary file beside the output and put in its place only
// when the conversion succeeded, so the output is either the whole new file
// or exactly what it was. In place, the file keeps its permission bits, its
// owner and group where the system allows, and a symbolic link stays a link
// to the converted file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_options.h"

namespace plyswap::app::convert {

// Exit statuses, the highest of all files being the command's.
enum Status : int {
    converted = 0,  // or already in the byte order asked for
    refused = 1,    // not a file the tool converts
    usage = 2,
    failed = 3,  // opening, reading, writing or replacing failed
    warned = 4,  // converted, with a warning
};

struct JobRequest {
    std::string input;   // as typed
    std::string output;  // the same as input in place
    bool in_place = false;
    std::optional<conversion::ByteOrder> to;
    bool show_progress = false;
};

struct JobResult {
    Status status = converted;
    std::vector<std::string> errors;  // each a line for standard error, without the program name
    std::string summary;              // for a terminal; empty when there is none
};

JobResult convert_file(const JobRequest& request);

}  // namespace plyswap::app::convert
