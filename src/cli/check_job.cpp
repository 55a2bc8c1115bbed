#include "cli/check_job.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "check/check.h"
#include "cli/check_report.h"
#include "cli/shown_name.h"
#include "cli/stats_report.h"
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

// The check's lines (a sound file's own line only with --check), then the
// figures', each written as it is made.
void write_figure_lines(const CheckRequest& request, const std::string& shown,
                        const check::FileCheck& check, const std::vector<std::string>& report) {
    const bool sound = check.errors == 0 && check.warnings == 0;
    const auto put = [&request](std::string_view line) {
        write_json_line(request.text_out, line);
        write_json_line(request.text_out, "\n");
    };
    for (std::size_t i = sound && !request.verdict_line ? 1 : 0; i < report.size(); ++i) {
        put(report[i]);
    }
    write_stats_lines(shown, check, put);
    std::fflush(request.text_out);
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
    options.figures = request.figures;
    options.uniform.after_first_piece = request.after_first_piece;
    options.after_first_view = request.after_first_piece;
    const std::size_t processors = platform::usable_processors();
    // Each thread copies and tests its own pieces: on this pass more
    // threads measured faster up to about eight. With --stats each also
    // holds the figures of its pieces, which for a header of very many
    // parts keeps the memory figure only with four.
    options.uniform.threads =
        static_cast<unsigned>(std::min<std::size_t>(processors, request.figures ? 4 : 8));
    // Text is checked on every processor the process may use.
    options.text.helpers = platform::batch_helpers(processors);
    std::optional<check::FileCheck> checked;
    std::optional<check::Cause> cause;
    try {
        checked = check::check_file(in, options);
        // A file with faults is read again on the guesses at their cause.
        if (checked && !checked->failure) {
            check::CheckOptions guessing = options;
            guessing.figures = false;  // the figures are of the file as it is
            cause = check::find_cause(in, *checked, guessing);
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
                          check.failure->changed
                              ? std::string("changed while it was read")
                              : "reading byte " + std::to_string(check.failure->offset + 1) + ": " +
                                    std::strerror(check.failure->error));
    }
    CheckResult result;
    result.status = check.errors > 0 ? refused : check.warnings > 0 ? warned : converted;
    if (request.json) {
        write_check_json(
            request.input, check,
            [&request](std::string_view piece) { write_json_line(request.json_out, piece); },
            cause ? &*cause : nullptr, request.figures);
        write_json_line(request.json_out, "\n");
        std::fflush(request.json_out);
    } else {
        result.report = check_lines(shown, check, cause ? &*cause : nullptr);
    }
    if (request.figures && !request.json) {
        write_figure_lines(request, shown, check, result.report);
        result.report.clear();
    }
    return result;
}

}  // namespace plyswap::cli
