/*
 * Runs one conversion over two channels: scans the header, plans the body from it, and only then
 * copies the header and the records. The scan result feeds both the plan and the copy, while
 * ConversionState carries what the steps note along the way. Each outcome is returned in the
 * report; the channels are closed here only after the records have been copied.
 */
#include "window_tool/conversion_run.h"

#include <utility>

#include "ply/messages.h"
#include "window_tool/conversion_io.h"
#include "window_tool/header_copy.h"
#include "window_tool/record_pass.h"
#include "window_tool/scan_plan.h"
#include "window_tool/statement_lines.h"

namespace plyswap::window_tool {

namespace {

std::string_view header_refusal(HeaderResult result) {
    switch (result) {
        case HeaderResult::not_ply:
            return ply::messages::first_line_not_ply;
        case HeaderResult::no_end_header:
            return ply::messages::no_end_header;
        case HeaderResult::empty_input:
            return ply::messages::input_empty;
        case HeaderResult::ascii_format:
            return ply::messages::ascii_format;
        // The caller asks only about refused headers, so accepted is listed just to complete the
        // switch; having no default lets compilers warn about a result left out.
        case HeaderResult::not_binary_format:
        case HeaderResult::accepted:
            break;
    }
    return ply::messages::not_binary_format;
}

}  // namespace

void open_conversion_files(const ConversionState& state, files::Channels& channels,
                           runtime::Runtime& runtime) {
    channels.open_channel(state.in_name, input_channel);
    runtime.after_statement(lines::open_input);
    channels.open_channel(state.out_name, output_channel);
    runtime.after_statement(lines::open_output);
}

ConversionReport run_conversion(ConversionState& state, files::Channels& channels,
                                runtime::Runtime& runtime, ConversionOptions options) {
    ConversionReport report;
    state.reset_for_conversion();
    runtime.after_statement(lines::reset_state);

    // Everything is read and decided before the first byte is written.
    HeaderScan scan;
    {
        // The scan gets a transfer object of its own. Reusing it for the copy would leave the
        // scanned header counted as read, and its bytes would not be kept when the output
        // overwrites them in the same file.
        ConversionIo reading(channels, runtime);
        scan = header_scan(state, reading, runtime, options);
    }
    report.header = scan.result;
    // Set before the refusal check, so a refused file still reports its byte order if it had a
    // format line.
    if (scan.has_format_line) {
        report.input_order = scan.input_is_big_endian ? ByteOrder::big : ByteOrder::little;
    }
    if (scan.result != HeaderResult::accepted) {
        report.rows = {ply::messages::cannot_read_file, header_refusal(scan.result)};
        return report;
    }
    ply::BodyPlan plan = plan_of_scan(state, scan);
    if (!plan.refusal_rows.empty()) {
        report.rows = plan.refusal_rows;
        report.rows.push_back(ply::messages::cannot_process_file);
        return report;
    }
    // The first test matters because two empty optionals compare equal: with no order requested,
    // an unknown input order would pass for a match.
    if (options.output_order && options.output_order == report.input_order) {
        report.already_in_order = true;
        return report;
    }

    ConversionIo io(channels, runtime);
    header_copy(state, io, runtime, scan, options);
    record_pass(state, io, runtime, plan.layout, scan.input_is_big_endian, options);
    report.records_copied = true;
    // Moved only now, since record_pass works from the plan's layout.
    report.layout = std::move(plan.layout);
    channels.close_channel(input_channel);
    runtime.after_statement(lines::close_input);
    channels.close_channel(output_channel);
    runtime.after_statement(lines::close_output);
    // Rows added from here on accompany a finished copy, with records_copied set, unlike the
    // refusal rows above.
    if (state.negative_list_count) {
        report.rows.push_back(ply::messages::negative_list_count);
    }
    if (state.input_ended_early) {
        report.rows.push_back(ply::messages::input_ends_early);
    }
    return report;
}

}  // namespace plyswap::window_tool
