// A merge of several files into one OUTPUT, all or nothing, as a conversion
// of one file is: OUTPUT looked at first, each input opened (a file each),
// the records merged into a temporary file that takes OUTPUT's place.
#include <cstring>

#include "cli/convert_job.h"
#include "cli/output_place.h"
#include "cli/shown_name.h"
#include "cli/summary.h"
#include "platform/descriptor.h"
#include "platform/descriptor_stream.h"
#include "platform/file_kinds.h"
#include "ply/messages.h"
#include "stream/stream.h"

namespace plyswap::cli {

namespace {

JobResult failure(std::string line) {
    return {failed, {std::move(line)}, {}};
}

}  // namespace

// The names, descriptors and streams are filled in step, one of each per input in the order given,
// so an index in the merge's report finds its file's name in `shown`. The first input that cannot
// be used ends the merge, before a temporary file is opened.
JobResult Jobs::merge_files(const JobRequest& request) {
    const std::string shown_out = shown_output(request.output);
    OutputPlace destination;
    if (const auto refused = destination.examine(request.output, false, shown_out)) {
        return failure(*refused);
    }
    std::vector<std::string> shown;
    // Declared before the streams that use these numbers, so it is destroyed after them.
    std::vector<platform::Descriptor> descriptors;
    std::vector<platform::DescriptorInput> streams;
    streams.reserve(request.merged.size());
    for (const std::string& name : request.merged) {
        shown.push_back(shown_input(name));
        const platform::OpenedInput input = platform::open_input_file(name);
        if (input.descriptor < 0) {
            return failure(shown.back() + ": " +
                           (input.refusal.empty()
                                ? std::string(std::strerror(input.error))
                                : "is " + input.refusal + ", not a file to read"));
        }
        descriptors.emplace_back(input.descriptor);
        // Opening succeeded, but a merge reads each element from its own place in every file, and
        // a pipe cannot be read out of order.
        if (!input.regular) {
            return failure(shown.back() +
                           ": is a pipe; --merge reads files, each at its elements' places");
        }
        streams.emplace_back(input.descriptor);
    }
    if (const auto problem = destination.open_temporary(shown_out)) {
        return failure(*problem);
    }
    std::vector<platform::InputStream*> inputs;
    // Pointers are taken only now that the vector is full, since adding to it could move its
    // elements.
    for (platform::DescriptorInput& stream : streams) {
        inputs.push_back(&stream);
    }
    platform::DescriptorOutput out(destination.descriptor());
    stream::StreamRequest stream_request;
    stream_request.to = request.to;
    stream_request.reshape = request.reshape;
    stream_request.plain_header = request.plain_header;
    stream_request.float_as_double = request.float_as_double;
    stream_request.after_first_view = hooks_.after_first_view;
    // This is the function of the stream namespace, not the member being run. It gets the shown
    // names as well as the streams.
    const stream::MergeReport report = stream::merge_files(inputs, shown, out, stream_request);

    JobResult result;
    // The input the outcome concerns. Refusals and read failures are reported under this name,
    // write failures under the output's.
    const std::string& about = shown[report.input];
    switch (report.result) {
        case stream::StreamResult::refused:
            // Status 2 when the request itself was wrong, otherwise 1 for files that cannot be
            // merged.
            result.status = report.usage_error.empty() ? refused : usage;
            for (const std::string& row : report.refusal) {
                result.lines.push_back(about + ": " + row);
            }
            if (destination.to_standard_output() && report.output_started) {
                result.lines.push_back(shown_out + ": the file written there is incomplete");
            }
            return result;
        case stream::StreamResult::failed:
            // The order matters: a changed input is reported without offset or error number, and
            // only then are writing and reading told apart. Offset 0 is shown as byte 1.
            result = failure(
                report.failure->changed
                    ? about + ": changed while it was read; " + shown_out + " was left as it was"
                : report.failure->writing
                    ? shown_out + ": writing byte " + std::to_string(report.failure->offset + 1) +
                          ": " + std::strerror(report.failure->error)
                    : about + ": reading byte " + std::to_string(report.failure->offset + 1) +
                          ": " + std::strerror(report.failure->error));
            if (destination.to_standard_output() && report.output_started) {
                result.lines.push_back(shown_out + ": the file written there is incomplete");
            }
            return result;
        // Both go on to the replacement below. The output is a file apart from the inputs, so
        // there is no early return as for a file left unchanged in place.
        case stream::StreamResult::unchanged:
        case stream::StreamResult::converted:
            break;
    }
    // Reported under the output's name, as the flag does not tell which input had the count.
    if (report.negative_list_count) {
        result.lines.push_back(shown_out + ": " + std::string(ply::messages::negative_list_count));
        result.status = warned;
    }
    // One entry for each input, in the same order as the names: tails of 0, 3 and 1 give no line
    // for the first file, "3 bytes" for the second and "1 byte" for the third.
    for (std::size_t i = 0; i < report.tails.size(); ++i) {
        if (report.tails[i] > 0) {
            const std::uint64_t n = report.tails[i];
            result.lines.push_back(shown[i] + ": warning: " + with_thousands(n) +
                                   (n == 1 ? " byte" : " bytes") + " after the last record kept, " +
                                   "after the merged records");
            result.status = warned;
        }
    }
    // The summary names the output with the number of inputs, such as "out.ply (3 files merged)",
    // where a single conversion names its input.
    result.summary =
        conversion_summary(shown_out + " (" + std::to_string(shown.size()) + " files merged)",
                           report.from, report.to, report.layout, report.bytes_in,
                           report.tail_bytes) +
        reshape_summary(report);
    // Comes last, once nothing else can refuse. On failure the warnings above are dropped and the
    // failure alone is returned.
    if (const auto problem = destination.put_in_place(shown_out, hooks_.before_replacing)) {
        return failure(*problem);
    }
    return result;
}

}  // namespace plyswap::cli
