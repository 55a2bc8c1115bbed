/*
 * Runs one conversion on opened channels and gives a report of message rows. The header pass fills
 * the state with the counts and layout, the body checks judge them, and the record pass runs only
 * when both accept. open_conversion_files has to come first, since run_conversion builds its
 * ConversionIo on the channels and that compares their files at once.
 */
#include "conversion/conversion_run.h"

#include "conversion/body_checks.h"
#include "conversion/conversion_io.h"
#include "conversion/messages.h"
#include "conversion/record_pass.h"
#include "conversion/statement_lines.h"

namespace plyswap::conversion {

namespace {

std::string_view header_refusal(HeaderResult result) {
    switch (result) {
        case HeaderResult::not_ply:
            return messages::first_line_not_ply;
        case HeaderResult::no_end_header:
            return messages::no_end_header;
        case HeaderResult::empty_input:
            return messages::input_empty;
        case HeaderResult::ascii_format:
            return messages::ascii_format;
        case HeaderResult::not_binary_format:
        // run_conversion never asks about accepted; it is listed with not_binary_format and would
        // get the same message.
        case HeaderResult::accepted:
            break;
    }
    return messages::not_binary_format;
}

}  // namespace

void open_conversion_files(const ConversionState& state, files::Channels& channels,
                           files::Runtime& runtime) {
    channels.open_channel(state.in_name, input_channel);
    runtime.after_statement(lines::open_input);
    channels.open_channel(state.out_name, output_channel);
    runtime.after_statement(lines::open_output);
}

ConversionReport run_conversion(ConversionState& state, files::Channels& channels,
                                files::Runtime& runtime, ConversionOptions options) {
    ConversionReport report;
    state.reset_for_conversion();
    runtime.after_statement(lines::reset_state);
    ConversionIo io(channels, runtime);

    report.header = header_pass(state, io, runtime, options);
    if (report.header != HeaderResult::accepted) {
        report.rows = {messages::cannot_read_file, header_refusal(report.header)};
        // This return and the one after the body checks leave both channels open; only the path
        // through the record pass closes them here.
        return report;
    }
    report.rows = body_check_failures(state);
    if (!report.rows.empty()) {
        report.rows.push_back(messages::cannot_process_file);
        return report;
    }

    record_pass(state, io, runtime, options);
    report.records_copied = true;
    channels.close_channel(input_channel);
    runtime.after_statement(lines::close_input);
    channels.close_channel(output_channel);
    runtime.after_statement(lines::close_output);
    // An input that ended early still counts as copied; the row is added to say so.
    if (state.input_ended_early) {
        report.rows.push_back(messages::input_ends_early);
    }
    return report;
}

}  // namespace plyswap::conversion
