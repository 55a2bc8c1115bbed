// The streamed conversion when the output is reshaped (properties or
// elements kept, dropped, renamed or cast), its header written as most
// readers take it, or a text output's floats written as doubles read them:
// the header rewritten by the plan, the records walked through it.
#include <algorithm>

#include "ply/body_plan.h"
#include "ply/messages.h"
#include "ply/stream_messages.h"
#include "stream/reshaped_records.h"
#include "stream/stream_conversion.h"
#include "stream/text_bytes.h"

namespace plyswap::stream {

StreamReport StreamConversion::run_reshaped(ply::ReadHeader& header, StreamReport report) {
    if (!header.layout.has_properties() && !ply::declares_no_elements(header.layout)) {
        report.refusal = {std::string(ply::stream_messages::no_properties_to_reshape)};
        return report;
    }
    ply::BodyPlan body = ply::plan_declared_body(std::move(header.layout));
    if (!body.refusal_rows.empty()) {
        for (const std::string_view row : body.refusal_rows) {
            report.refusal.emplace_back(row);
        }
        report.refusal.emplace_back(ply::messages::cannot_process_file);
        return report;
    }
    if (!body.layout.fields_complete) {
        report.refusal = {std::string(ply::stream_messages::too_many_properties_to_reshape)};
        return report;
    }
    ply::PlanOutcome planned = ply::plan_reshape(body.layout, request_.reshape);
    if (!planned.usage_error.empty()) {
        report.usage_error = planned.usage_error;
        report.refusal = {planned.usage_error};
        return report;
    }
    if (!planned.refusal.empty()) {
        report.refusal = {planned.refusal};
        return report;
    }
    const ply::ReshapePlan& plan = *planned.plan;
    if (!header_kept_whole_ && !input_.rewind_to(0)) {
        report.refusal = {std::string(ply::messages::cannot_read_file),
                          std::string(ply::stream_messages::header_too_long_for_pipe)};
        return report;
    }

    ply::HeaderEdits edits;
    edits.elements = &plan.elements;
    edits.fields = &plan.fields;
    edits.input = &body.layout;
    edits.encoding = report.to;
    edits.plain = request_.plain_header;
    const RecordMends* mends = request_.mends ? &*request_.mends : nullptr;
    if (mends && mends->face_element && mends->faces_left_out > 0) {
        edits.counts.assign(body.layout.elements.size(), std::nullopt);
        edits.counts[*mends->face_element] =
            body.layout.elements[*mends->face_element].records - mends->faces_left_out;
    }
    std::string problem;
    if (!write_rewritten_header(header, edits, problem)) {
        if (!problem.empty()) {
            report.refusal = {problem};
        }
        finish(report);
        return report;
    }
    forget_kept_header();
    report.result = StreamResult::converted;
    report.header_rewritten = true;
    report.dropped_properties = plan.dropped_properties;
    report.dropped_elements = plan.dropped_elements;
    report.renamed = plan.renamed;
    report.cast_properties = plan.cast_properties;
    report.layout = plan.output;

    const bool text_in = report.from == ply::Encoding::ascii;
    const bool text_out = report.to == ply::Encoding::ascii;
    const bool values_rewritten = request_.float_as_double && text_out;
    if (!plan.changes_records && !values_rewritten && !mends && report.from != report.to) {
        // Only the header changes: the records go the usual ways.
        if (text_in || text_out) {
            convert_values(header, report);
        } else {
            swap_records(report);
        }
        finish(report);
        return report;
    }
    if (text_in) {
        input_.grow(request_.text_buffer_bytes);
    }
    ReshapeWalk how;
    how.text_in = text_in;
    how.big_in = report.from == ply::Encoding::binary_big_endian;
    how.first_line = header.lines + 1;
    how.cr_lines = header.ending == ply::LineEnding::cr;
    how.text_out = text_out;
    how.big_out = report.to == ply::Encoding::binary_big_endian;
    how.line_end = request_.plain_header ? std::string_view("\n") : line_end_text(header.ending);
    how.float_as_double = request_.float_as_double;
    how.mends = mends;
    if (!text_in && !text_out) {
        // Records that change their size are read into a buffer, not viewed
        // where the file is mapped: a cast or a drop reads each byte once,
        // and from a buffer kept in the cache it runs faster than from
        // pages met for the first time. Either way a file cut short while
        // it is read is found.
        read_body_in_place(!plan.changes_records);
    }
    ReshapeOutcome outcome = walk_reshaped(body.layout, plan, input_, output_, how);
    report.rounded = outcome.rounded;
    report.negative_list_count = outcome.notes.negative_list_count;
    switch (outcome.end) {
        case codec::WalkEnd::complete:
            if (text_in) {
                copy_rest_unless_blank(report);
            } else {
                copy_rest(report, true);
            }
            break;
        case codec::WalkEnd::input_ended:
            report.input_ended_early = true;
            report.cut = outcome.notes.cut;
            break;
        case codec::WalkEnd::stopped:
            if (outcome.value_fault) {
                report.result = StreamResult::refused;
                report.refusal = {codec::describe(*outcome.value_fault)};
                report.fault = outcome.value_fault;
            } else if (outcome.cast_refusal) {
                report.result = StreamResult::refused;
                report.refusal = {*outcome.cast_refusal};
            }
            break;
    }
    finish(report);
    return report;
}

bool StreamConversion::write_rewritten_header(const ply::ReadHeader& header,
                                              const ply::HeaderEdits& edits, std::string& problem) {
    // A plain header has the lines before the format line after it: the
    // header is read in three passes, one for each part.
    const std::vector<ply::HeaderPart> parts =
        edits.plain ? std::vector<ply::HeaderPart>{ply::HeaderPart::first_and_format,
                                                   ply::HeaderPart::before_format,
                                                   ply::HeaderPart::after_format}
                    : std::vector<ply::HeaderPart>{ply::HeaderPart::all};
    const auto emit = [this](std::string_view bytes) { output_.put(bytes_of(bytes)); };
    for (std::size_t p = 0; p < parts.size(); ++p) {
        ply::HeaderRewriter rewriter(edits, parts[p], emit);
        bool ok = true;
        if (header_kept_whole_) {
            ok = rewriter.take(std::string_view(reinterpret_cast<const char*>(kept_header_.data()),
                                                kept_header_.size()));
        } else {
            // Read again from the start: a file allows it (the caller has
            // gone back there for the first pass).
            if (p > 0 && !input_.rewind_to(0)) {
                problem = std::string(ply::stream_messages::header_too_long_for_pipe);
                return false;
            }
            std::uint64_t left = header.length;
            while (ok && left > 0 && input_.ensure(1)) {
                const std::size_t part =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, input_.size()));
                ok = rewriter.take(
                    std::string_view(reinterpret_cast<const char*>(input_.bytes().data()), part));
                input_.consume(part);
                left -= part;
            }
        }
        ok = ok && rewriter.finish();
        if (!ok) {
            problem = rewriter.problem();
            return false;
        }
    }
    end_header_line_end(header, true, edits.plain);
    return !output_.failed();
}

}  // namespace plyswap::stream
