#include "app/convert/convert_job.h"

#include <cerrno>
#include <cstring>

#include "app/convert/job_files.h"
#include "app/convert/progress_bar.h"
#include "app/convert/quiet_engine.h"
#include "app/convert/summary.h"
#include "conversion/messages.h"
#include "platform/file_replacement.h"
#include "platform/interrupt_cleanup.h"

namespace plyswap::app::convert {

namespace {

std::string reason(int error) {
    if (error == ESPIPE) {
        return "not a file of bytes (a pipe, a socket or a device)";
    }
    return std::strerror(error);
}

JobResult failure(std::string line) {
    return {failed, {std::move(line)}, {}};
}

bool is_warning(std::string_view row) {
    return row == conversion::messages::input_ends_early ||
           row == conversion::messages::negative_list_count;
}

// The temporary file of one job: removed unless it took the output's place.
class Temporary {
public:
    Temporary(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {
        platform::set_file_to_remove_on_interrupt(path_);
    }
    ~Temporary() {
        platform::set_file_to_remove_on_interrupt("");
        platform::close_file(descriptor_);
        if (!kept_) {
            platform::remove_file(path_);
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int descriptor() const { return descriptor_; }
    const std::string& path() const { return path_; }
    void kept() { kept_ = true; }

private:
    int descriptor_;
    std::string path_;
    bool kept_ = false;
};

// Puts the finished temporary file in the target's place, with its
// attributes; a replaced file is on the disk before it goes.
std::optional<std::string> put_in_place(Temporary& temporary, const std::string& target,
                                        const std::string& shown_name, bool replaces) {
    if (const int error = platform::take_attributes(temporary.descriptor(), target)) {
        return shown_name + ": setting the permissions of the new file: " + reason(error);
    }
    if (const int error =
            platform::replace_with(temporary.descriptor(), temporary.path(), target, replaces)) {
        return shown_name + ": replacing it with the new file: " + reason(error);
    }
    temporary.kept();
    return std::nullopt;
}

}  // namespace

JobResult convert_file(const JobRequest& request) {
    const platform::Opened input = platform::open_existing_file(request.input);
    if (input.descriptor < 0) {
        return failure(request.input + ": " + reason(input.error));
    }
    const std::uint64_t input_bytes = platform::size_of(input.descriptor);
    const int engine_input = input.descriptor;

    // The file to replace: through symbolic links, so a link stays a link.
    const bool replaces = request.in_place || platform::exists(request.output);
    const std::string target = replaces ? platform::resolved_path(request.output) : request.output;
    std::string temporary_path;
    const platform::Opened created = platform::create_temporary_beside(target, temporary_path);
    if (created.descriptor < 0) {
        platform::close_file(engine_input);
        return failure(request.output +
                       ": creating a temporary file beside it: " + reason(created.error));
    }
    Temporary temporary(created.descriptor, temporary_path);
    const int engine_output = platform::duplicate_descriptor(created.descriptor);
    if (engine_output < 0) {
        platform::close_file(engine_input);
        return failure(request.output + ": " + reason(errno));
    }

    // The engine closes both descriptors with its channels.
    JobFiles files(engine_input, engine_output);
    EngineOutcome outcome;
    {
        const ProgressBar bar(request.show_progress, request.input, input_bytes,
                              [&files] { return files.bytes_read(); });
        outcome = run_quiet_engine(files, request.to);
    }
    if (outcome.stopped) {
        const auto noted = files.last_failure();
        if (!noted) {
            return failure(request.input + ": the conversion stopped");
        }
        const std::string& shown = noted->writing ? request.output : request.input;
        return failure(shown + (noted->writing ? ": writing byte " : ": reading byte ") +
                       std::to_string(noted->offset + 1) + ": " + reason(noted->error));
    }
    const conversion::ConversionReport& report = outcome.report;

    JobResult result;
    if (report.already_in_order) {
        if (!request.in_place) {
            const platform::Opened again = platform::open_existing_file(request.input);
            const int error = again.descriptor < 0 ? again.error
                                                   : platform::copy_contents(
                                                         again.descriptor, temporary.descriptor());
            platform::close_file(again.descriptor);
            if (error != 0) {
                return failure(request.output + ": copying the input: " + reason(error));
            }
            if (auto problem = put_in_place(temporary, target, request.output, replaces)) {
                return failure(*problem);
            }
        }
        result.summary = unchanged_summary(request.input, report.input_order.value_or(*request.to),
                                           request.in_place);
        return result;
    }
    if (!report.records_copied) {
        result.status = refused;
        for (const std::string_view row : report.rows) {
            result.errors.push_back(request.input + ": " + std::string(row));
        }
        return result;
    }
    for (const std::string_view row : report.rows) {
        result.errors.push_back(request.input + ": " + std::string(row));
        if (is_warning(row)) {
            result.status = warned;
        }
    }
    if (auto problem = put_in_place(temporary, target, request.output, replaces)) {
        return failure(*problem);
    }
    result.summary =
        conversion_summary(request.input, report.input_order.value_or(conversion::ByteOrder::big),
                           report.layout, input_bytes);
    return result;
}

}  // namespace plyswap::app::convert
