#include "cli/convert_job.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "cli/progress_bar.h"
#include "cli/shown_name.h"
#include "cli/summary.h"
#include "platform/descriptor_stream.h"
#include "platform/file_attributes.h"
#include "platform/file_kinds.h"
#include "platform/file_replacement.h"
#include "platform/terminal.h"
#include "ply/messages.h"
#include "stream/stream.h"

namespace plyswap::cli {

namespace {

JobResult failure(std::string line) {
    return {failed, {std::move(line)}, {}};
}

// Closes a descriptor this job opened, and only that.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~OwnedDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

private:
    int descriptor_;
};

// Where the converted bytes go: standard output, or a temporary file to
// take the target's place.
struct Destination {
    bool to_standard_output = false;
    platform::OutputTarget target;
};

std::string transfer_failure(const stream::StreamFailure& failure, const std::string& input,
                             const std::string& output) {
    return (failure.writing ? output + ": writing byte " : input + ": reading byte ") +
           std::to_string(failure.offset + 1) + ": " + std::strerror(failure.error);
}

std::vector<std::string> warnings(const stream::StreamReport& report) {
    std::vector<std::string> rows;
    if (report.negative_list_count) {
        rows.emplace_back(ply::messages::negative_list_count);
    }
    if (report.input_ended_early) {
        rows.emplace_back(ply::messages::input_ends_early);
    }
    if (report.tail_bytes > 0) {
        rows.push_back("warning: " + with_thousands(report.tail_bytes) +
                       (report.tail_bytes == 1 ? " byte" : " bytes") +
                       " after the last record kept as " +
                       (report.tail_bytes == 1 ? "it was" : "they were"));
    }
    return rows;
}

}  // namespace

JobResult Jobs::convert(const JobRequest& request) {
    try {
        return convert_file(request);
    } catch (const std::bad_alloc&) {
        // Everything this file's conversion held is gone with the stack,
        // its temporary file too.
        const std::string shown_in = shown_input(request.input);
        return failure(shown_in + ": not enough memory to convert it; " +
                       (request.in_place ? std::string("it") : shown_output(request.output)) +
                       " was left as it was");
    }
}

JobResult Jobs::convert_file(const JobRequest& request) {
    const std::string shown_in = shown_input(request.input);
    const std::string shown_out = request.in_place ? shown_in : shown_output(request.output);

    // The output, or the file to convert in place, is looked at before
    // anything is read.
    Destination destination;
    if (request.in_place) {
        destination.target = platform::examine_output(request.input);
        if (destination.target.kind != platform::OutputKind::regular) {
            return failure(shown_in + ": " +
                           (destination.target.error != 0
                                ? std::string(std::strerror(destination.target.error))
                                : "is " + destination.target.refusal +
                                      "; --in-place converts regular files only"));
        }
        if (!destination.target.readable) {
            return failure(shown_in + ": " + std::strerror(EACCES));
        }
    } else if (request.output == "-") {
        destination.to_standard_output = true;
    } else {
        destination.target = platform::examine_output(request.output);
        if (destination.target.kind == platform::OutputKind::refused) {
            if (destination.target.error != 0) {
                return failure(shown_out + ": " + std::strerror(destination.target.error));
            }
            return failure(shown_out + ": is " + destination.target.refusal +
                           "; only a regular file is replaced, and it was left as it is");
        }
    }

    // In place, the file is read through the descriptor it was looked at by.
    const bool from_standard_input = request.input == "-";
    const platform::OpenedInput input =
        request.in_place      ? platform::describe_input(destination.target.file.get())
        : from_standard_input ? platform::describe_input(STDIN_FILENO)
                              : platform::open_input_file(request.input);
    const OwnedDescriptor input_closer(from_standard_input || request.in_place ? -1
                                                                               : input.descriptor);
    if (input.descriptor < 0) {
        if (!input.refusal.empty()) {
            return failure(shown_in + ": is " + input.refusal + ", not a file to read");
        }
        return failure(shown_in + ": " + std::strerror(input.error));
    }
    if (request.in_place &&
        !done_in_place_.insert({input.identity.device, input.identity.inode}).second) {
        return {};  // the same file as one before: converted once
    }

    const bool replaces = destination.target.kind == platform::OutputKind::regular;
    std::optional<platform::TemporaryFile> temporary;
    if (!destination.to_standard_output) {
        temporary.emplace(destination.target.folder, replaces);
        if (temporary->descriptor() < 0) {
            return failure(shown_out + ": creating a temporary file in its folder: " +
                           std::strerror(temporary->error()));
        }
    }

    platform::DescriptorInput in(input.descriptor);
    platform::DescriptorOutput out(temporary ? temporary->descriptor() : STDOUT_FILENO);
    stream::StreamRequest stream_request;
    stream_request.to = request.to;
    stream_request.copy_when_unchanged = !request.in_place;
    stream_request.reshape = request.reshape;
    stream_request.plain_header = request.plain_header;
    stream_request.float_as_double = request.float_as_double;
    stream::StreamConversion conversion(in, out, stream_request);
    stream::StreamReport report;
    {
        const ProgressBar bar(
            request.show_progress, shown_in,
            input.regular ? std::optional<std::uint64_t>(input.size) : std::nullopt,
            {[&conversion] { return conversion.bytes_read(); },
             [] { return platform::terminal_columns(STDERR_FILENO); }});
        report = conversion.run();
    }

    JobResult result;
    switch (report.result) {
        case stream::StreamResult::refused:
            // A choice that names nothing of this file is wrong usage.
            result.status = report.usage_error.empty() ? refused : usage;
            for (const std::string& row : report.refusal) {
                result.lines.push_back(shown_in + ": " + row);
            }
            if (destination.to_standard_output && report.output_started) {
                result.lines.push_back(shown_out + ": the file written there is incomplete");
            }
            return result;
        case stream::StreamResult::failed:
            result = failure(transfer_failure(*report.failure, shown_in, shown_out));
            if (destination.to_standard_output && report.output_started) {
                result.lines.push_back(shown_out + ": the file written there is incomplete");
            }
            return result;
        case stream::StreamResult::unchanged:
            result.summary = unchanged_summary(shown_in, report.from, request.in_place);
            if (request.in_place) {
                return result;
            }
            break;
        case stream::StreamResult::converted:
            for (const std::string& row : warnings(report)) {
                result.lines.push_back(shown_in + ": " + row);
                result.status = warned;
            }
            result.summary =
                conversion_summary(shown_in, report.from, report.to, report.layout,
                                   conversion.bytes_read(), report.tail_bytes, report.cut) +
                reshape_summary(report);
            break;
    }
    if (!temporary) {
        return result;
    }
    if (hooks_.before_replacing) {
        hooks_.before_replacing();
    }
    std::optional<platform::FileIdentity> expected;
    if (replaces) {
        // Taken from the file as it was opened, not from whatever its name
        // leads to now.
        const std::string problem = platform::carry_attributes(
            temporary->descriptor(),
            {destination.target.file.get(), destination.target.readable, destination.target.path});
        if (!problem.empty()) {
            return failure(shown_out + ": " + problem + "; left as it was");
        }
        expected = destination.target.identity;
    }
    const platform::Replacement replaced =
        temporary->replace(destination.target.name, expected, replaces);
    if (replaced.target_changed) {
        return failure(shown_out +
                       ": changed during the conversion; the new file was not put in its place, "
                       "and it was left as it is now");
    }
    if (replaced.error != 0) {
        return failure(shown_out +
                       ": replacing it with the new file: " + std::strerror(replaced.error));
    }
    if (request.in_place) {
        // The name now leads to the new file: named again, it is the same.
        const platform::FileIdentity now = platform::identity_of(temporary->descriptor());
        done_in_place_.insert({now.device, now.inode});
    }
    return result;
}

}  // namespace plyswap::cli
