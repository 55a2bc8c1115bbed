#include "cli/check_job.h"

#include <unistd.h>

#include <cstring>
#include <new>
#include <optional>

#include "cli/check_report.h"
#include "cli/shown_name.h"
#include "conversion/file_check.h"
#include "platform/descriptor_stream.h"
#include "platform/file_kinds.h"

namespace plyswap::cli {

CheckResult check_one(const CheckRequest& request) {
    const std::string shown = shown_input(request.input);
    const bool from_standard_input = request.input == "-";
    const platform::OpenedInput input = from_standard_input
                                            ? platform::describe_input(STDIN_FILENO)
                                            : platform::open_input_file(request.input);
    CheckResult result;
    if (input.descriptor < 0) {
        result.status = failed;
        result.errors.push_back(shown + ": " +
                                (input.refusal.empty()
                                     ? std::string(std::strerror(input.error))
                                     : "is " + input.refusal + ", not a file to read"));
        return result;
    }
    platform::DescriptorInput in(input.descriptor);
    conversion::CheckOptions options;
    options.strict = request.strict;
    std::optional<conversion::FileCheck> checked;
    try {
        checked = conversion::check_file(in, options);
    } catch (const std::bad_alloc&) {
    }
    if (!from_standard_input) {
        ::close(input.descriptor);
    }
    if (!checked) {
        result.status = failed;
        result.errors.push_back(shown + ": not enough memory to check it");
        return result;
    }
    const conversion::FileCheck& check = *checked;
    if (check.failure) {
        result.status = failed;
        result.errors.push_back(shown + ": reading byte " +
                                std::to_string(check.failure->offset + 1) + ": " +
                                std::strerror(check.failure->error));
        return result;
    }
    result.status = check.errors > 0 ? refused : check.warnings > 0 ? warned : converted;
    if (request.json) {
        result.report.push_back(check_json(request.input, check));
    } else {
        result.report = check_lines(shown, check);
    }
    return result;
}

}  // namespace plyswap::cli
