// The cause behind a binary file's faults, where it is one of those
// exporters and copies are known to make: colours declared `uchar` but
// written as `float`, an alpha byte written but not declared, a header
// count larger than the records the file holds (a cut file) or smaller
// (records after the last one counted), a body that went through a
// line-end translation (a CR before every LF byte), an extra line end
// after `end_header`. Each guess is checked on the whole file as it would
// be mended, and named only when the body then fits exactly and checks
// clean: the evidence is that check. The mended file is described, not
// written: the header as mended and where its body lies in the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/file_check.h"
#include "platform/byte_stream.h"
#include "stream/spliced_input.h"

namespace plyswap::check {

struct Cause {
    std::string kind;     // one word, for scripts: "colours_written_as_float", ...
    std::string message;  // what was found and what shows it
    bool repairable = true;
    stream::Splice mended;             // the file with it mended
    std::vector<std::string> changes;  // what the mend changes, a line each
};

// `file` must be readable at any offset; `check` is its check. None when
// the file shows no fault, is text, or its faults fit no known cause.
std::optional<Cause> find_cause(platform::InputStream& file, const FileCheck& check,
                                const CheckOptions& options);

// The file's header as it is, read at its offsets; empty when it cannot be.
std::string header_text(platform::InputStream& file, std::uint64_t header_bytes);

// Whether a check found the body sound: no error, nothing after the last
// record, no vertex index outside the vertices, no negative list count.
bool body_checks_clean(const FileCheck& check);

}  // namespace plyswap::check
