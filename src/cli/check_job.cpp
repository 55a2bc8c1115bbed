#include "cli/check_job.h"

#include <unistd.h>

#include <cstring>
#include <new>
#include <optional>

#include "check/check.h"
#include "cli/check_report.h"
#include "cli/shown_name.h"
#include "platform/descriptor_stream.h"
#include "platform/file_kinds.h"
#include "platform/usable_processors.h"

namespace plyswap::cli {

namespace {

void write_json_line(std::FILE* out, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

// A file that could not be opened, read or checked: the error line, and
// with json its object.
CheckResult unreadable(const CheckRequest& request, const std::string& shown,
                       const std::string& reason) {
    CheckResult result;
    result.status = failed;
    result.errors.push_back(shown + ": " + reason);
    if (request.json) {
        write_json_line(request.json_out, unreadable_json(request.input, reason) + "\n");
        std::fflush(request.json_out);
    }
    return result;
}

}  // namespace

CheckResult check_one(const CheckRequest& request) {
    const std::string shown = shown_input(request.input);
    const bool from_standard_input = request.input == "-";
    const platform::OpenedInput input = from_standard_input
                                            ? platform::describe_input(STDIN_FILENO)
                                            : platform::open_input_file(request.input);
    if (input.descriptor < 0) {
        return unreadable(request, shown,
                          input.refusal.empty() ? std::string(std::strerror(input.error))
                                                : "is " + input.refusal + ", not a file to read");
    }
    platform::DescriptorInput in(input.descriptor);
    check::CheckOptions options;
    options.strict = request.strict;
    // Text is checked on every processor the process may use.
    options.text.helpers = platform::batch_helpers(platform::usable_processors());
    std::optional<check::FileCheck> checked;
    std::optional<check::Cause> cause;
    try {
        checked = check::check_file(in, options);
        // A file with faults is read again on the guesses at their cause.
        if (checked && !checked->failure) {
            cause = check::find_cause(in, *checked, options);
        }
    } catch (const std::bad_alloc&) {
    }
    if (!from_standard_input) {
        ::close(input.descriptor);
    }
    if (!checked) {
        return unreadable(request, shown, "not enough memory to check it");
    }
    const check::FileCheck& check = *checked;
    if (check.failure) {
        return unreadable(request, shown,
                          "reading byte " + std::to_string(check.failure->offset + 1) + ": " +
                              std::strerror(check.failure->error));
    }
    CheckResult result;
    result.status = check.errors > 0 ? refused : check.warnings > 0 ? warned : converted;
    if (request.json) {
        write_check_json(
            request.input, check,
            [&request](std::string_view piece) { write_json_line(request.json_out, piece); },
            cause ? &*cause : nullptr);
        write_json_line(request.json_out, "\n");
        std::fflush(request.json_out);
    } else {
        result.report = check_lines(shown, check, cause ? &*cause : nullptr);
    }
    return result;
}

}  // namespace plyswap::cli
