/*
 * Carries one request from input to output and turns the outcome into a status, lines for standard
 * error and a summary. A single file goes through a fixed order: the destination is examined, the
 * input opened, a repair planned if asked for, the temporary file opened, the conversion run, and
 * the result put in place last. A step that fails returns before that last one, so a file named as
 * output is not replaced by a partial result. The identities of files converted in place are kept
 * between calls, so one Jobs object has to serve all the files of a run for a repeated name to be
 * noticed.
 */
#include "cli/convert_job.h"

#include "cli/repair_plan.h"
#include "stream/spliced_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "cli/output_place.h"
#include "cli/progress_bar.h"
#include "cli/shown_name.h"
#include "cli/summary.h"
#include "platform/descriptor_stream.h"
#include "platform/file_kinds.h"
#include "platform/terminal.h"
#include "platform/usable_processors.h"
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
    // A negative number means there is nothing to close.
    explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~OwnedDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    // A copy would close the same number twice, by then perhaps another file's.
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

private:
    int descriptor_;
};

// A change of the input is looked at first, as its message uses neither offset nor error number.
// Offsets count from zero and the message from one: a failure at offset 0 is reported as byte 1.
std::string transfer_failure(const stream::StreamFailure& failure, const std::string& input,
                             const std::string& output) {
    if (failure.changed) {
        return input + ": changed while it was read; " + output + " was left as it was";
    }
    return (failure.writing ? output + ": writing byte " : input + ": reading byte ") +
           std::to_string(failure.offset + 1) + ": " + std::strerror(failure.error);
}

// The rows carry no file name; the caller puts it in front. The tail's count sets both noun and
// pronoun: 1 gives "1 byte after the last record kept as it was", 2 gives "2 bytes" and "they
// were".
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
        // A list of merged files, even of one, makes the request a merge. Both paths run inside
        // the try, so running out of memory in either ends as a failed result.
        return request.merged.empty() ? convert_file(request) : merge_files(request);
    } catch (const std::bad_alloc&) {
        // Everything this file's conversion held is gone with the stack,
        // its temporary file too.
        const std::string shown_in =
            shown_input(request.merged.empty() ? request.input : request.merged.front());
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
    OutputPlace destination;
    if (const auto refused = destination.examine(request.in_place ? request.input : request.output,
                                                 request.in_place, shown_out)) {
        return failure(*refused);
    }

    // In place, the file is read through the descriptor it was looked at by.
    const bool from_standard_input = request.input == "-";
    const platform::OpenedInput input =
        request.in_place      ? platform::describe_input(destination.target().file.get())
        : from_standard_input ? platform::describe_input(STDIN_FILENO)
                              : platform::open_input_file(request.input);
    // Only a descriptor from open_input_file is closed here. Standard input stays open, and in
    // place the descriptor is the one held by destination.
    const OwnedDescriptor input_closer(from_standard_input || request.in_place ? -1
                                                                               : input.descriptor);
    if (input.descriptor < 0) {
        // A refusal names a kind of file that is not read, so it is tested before the error number
        // is put into words.
        if (!input.refusal.empty()) {
            return failure(shown_in + ": is " + input.refusal + ", not a file to read");
        }
        return failure(shown_in + ": " + std::strerror(input.error));
    }
    // The identity is entered before the conversion runs, so a file whose first attempt fails is
    // not tried again under another name. A repeat gives an empty result with the status of
    // success.
    if (request.in_place &&
        !done_in_place_.insert({input.identity.device, input.identity.inode}).second) {
        return {};  // the same file as one before: converted once
    }

    platform::DescriptorInput in(input.descriptor);
    // A repair checks the file first, and reads it as mended.
    std::optional<RepairPlan> repair;
    // Declared outside the block that fills it, because the conversion below reads through it
    // until the end of the function.
    std::optional<stream::SplicedInput> spliced;
    if (request.repair) {
        if (!input.regular) {
            JobResult result;
            result.status = refused;
            result.lines.push_back(shown_in +
                                   ": is not a regular file: --repair reads it again, as mended");
            return result;
        }
        repair = plan_repair(in);
        if (!repair->refusal.empty()) {
            JobResult result;
            // Trouble in reading the file ends with status 3, a file that cannot be mended with
            // status 1.
            result.status = repair->failed_reading ? failed : refused;
            for (const std::string& row : repair->refusal) {
                result.lines.push_back(shown_in + ": " + row);
            }
            return result;
        }
        // Planning has already read from the input. With no splice to read through, the input
        // itself must go back to its start, or the conversion would begin wherever the planning
        // stopped.
        if (repair->splice) {
            spliced.emplace(in, *repair->splice);
        } else if (!in.rewind_to(0)) {
            return failure(shown_in + ": cannot be read again from its start");
        }
    }

    if (const auto problem = destination.open_temporary(shown_out)) {
        return failure(*problem);
    }

    platform::DescriptorOutput out(destination.descriptor());
    stream::StreamRequest stream_request;
    stream_request.to = request.to;
    // A repair that finds nothing to change is treated as a plain conversion from here on.
    const bool mending = repair && !repair->changes.empty();
    // In place with nothing to mend, a file already in the wanted form can stay as it is. In the
    // other cases the temporary file becomes the output, so it needs the bytes even when they are
    // unchanged.
    stream_request.copy_when_unchanged = !request.in_place || mending;
    stream_request.reshape = request.reshape;
    stream_request.plain_header = request.plain_header || (repair && repair->plain_header);
    stream_request.float_as_double = request.float_as_double;
    stream_request.after_first_view = hooks_.after_first_view;
    // Text is read and written on every processor the process may use.
    stream_request.helpers = platform::batch_helpers(platform::usable_processors());
    if (repair) {
        stream_request.mends = repair->mends;
    }
    if (repair && !request.to) {
        // A repair keeps the file's encoding unless told another.
        stream_request.to = repair->encoding;
    }
    platform::InputStream& source = spliced ? static_cast<platform::InputStream&>(*spliced) : in;
    stream::StreamConversion conversion(source, out, stream_request);
    stream::StreamReport report;
    {
        // The bar lives only in this block, so it is gone before the outcome is worked out. It
        // reads the conversion's count while run is at work, and gets a total only for a regular
        // file, as a pipe has no size known beforehand.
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
            // A temporary file can be dropped, but bytes sent to standard output cannot be taken
            // back, so the user is told.
            if (destination.to_standard_output() && report.output_started) {
                result.lines.push_back(shown_out + ": the file written there is incomplete");
            }
            return result;
        case stream::StreamResult::failed:
            result = failure(transfer_failure(*report.failure, shown_in, shown_out));
            if (destination.to_standard_output() && report.output_started) {
                result.lines.push_back(shown_out + ": the file written there is incomplete");
            }
            return result;
        case stream::StreamResult::unchanged:
            result.summary = unchanged_summary(shown_in, report.from, request.in_place);
            // Returns without putting anything in place: the file keeps its inode, and the
            // identity entered earlier still fits it.
            if (request.in_place && !mending) {
                return result;
            }
            break;
        case stream::StreamResult::converted:
            if (mending) {
                break;  // the repair's changes are what it says
            }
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
    if (mending) {
        for (const std::string& change : repair->changes) {
            result.lines.push_back(shown_in + ": repaired: " + change);
        }
        result.status = warned;
    }
    // If this fails, the lines and summary gathered so far are dropped and only the failure is
    // reported.
    if (const auto problem = destination.put_in_place(shown_out, hooks_.before_replacing)) {
        return failure(*problem);
    }
    if (request.in_place) {
        // The name now leads to the new file: named again, it is the same.
        const platform::FileIdentity now = destination.new_identity();
        // Both identities are now in the set. If inode 10 was replaced by inode 12, the same name
        // leads to 12 and another hard link still to 10, and either is skipped.
        done_in_place_.insert({now.device, now.inode});
    }
    return result;
}

}  // namespace plyswap::cli
