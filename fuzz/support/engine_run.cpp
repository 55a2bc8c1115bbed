/*
 * Each run builds a fresh harness, stores the input as in.ply and then takes one of two paths: the
 * header steps alone, or the harness's whole conversion. Both meet again after the try block,
 * where output, dialogs and engine state are copied into the outcome. Only header runs fill the
 * after-scan fields, and only whole conversions fill the rows and records_copied.
 */
#include "support/engine_run.h"

#include "window_tool/conversion_io.h"
#include "window_tool/engine_harness.h"
#include "window_tool/header_copy.h"

namespace plyswap::fuzz {

namespace {

Bytes output_of(const testing::EngineHarness& engine) {
    // An output file that was never made and one that is empty both give empty bytes, so the
    // outcome can't tell them apart.
    if (!engine.fs.exists("out.ply")) {
        return {};
    }
    const testing::Bytes output = engine.output();
    return Bytes(output.begin(), output.end());
}

// Reads the header to its end; only an accepted one is then written.
void run_header(testing::EngineHarness& engine, EngineOutcome& outcome) {
    auto& state = engine.state;
    auto& runtime = engine.test.runtime;
    window_tool::open_conversion_files(state, engine.channels, runtime);
    state.reset_for_conversion();
    window_tool::HeaderScan scan;
    {
        // The inner block ends this reader's life before the output is sampled and before the
        // writer below is made on the same channels.
        window_tool::ConversionIo reading(engine.channels, runtime);
        scan = window_tool::header_scan(state, reading, runtime, engine.options);
    }
    outcome.header = scan.result;
    outcome.output_after_scan = output_of(engine);
    // Taken here because the state is shared with header_copy, which runs next on an accepted
    // header.
    outcome.read_pos_after_scan = state.read_pos;
    if (scan.result == window_tool::HeaderResult::accepted) {
        window_tool::ConversionIo writing(engine.channels, runtime);
        window_tool::header_copy(state, writing, runtime, scan, engine.options);
    }
}

}  // namespace

EngineOutcome run_engine(std::span<const std::uint8_t> input, RunExtent extent,
                         window_tool::ConversionOptions options) {
    testing::EngineHarness engine;
    engine.options = options;
    engine.test.box.set_default_answer(platform::BoxAnswer::yes);
    engine.fs.set_file("in.ply", testing::Bytes(input.begin(), input.end()));
    auto& state = engine.state;
    state.in_name = "in.ply";
    state.out_name = "out.ply";

    EngineOutcome outcome;
    try {
        if (extent == RunExtent::header) {
            run_header(engine, outcome);
        } else {
            const auto report = engine.convert_names("in.ply", "out.ply");
            outcome.header = report.header;
            outcome.records_copied = report.records_copied;
            outcome.rows.assign(report.rows.begin(), report.rows.end());
        }
    } catch (const testing::ProgramParked&) {
        // What was stored before the throw stays, and the copying below still runs. If the scan
        // itself throws, header keeps its initial accepted, so check interrupted first.
        outcome.interrupted = true;
    } catch (const testing::ProcessExited&) {
        outcome.interrupted = true;
    }
    outcome.output = output_of(engine);
    outcome.dialogs = engine.dialogs();
    outcome.read_pos = state.read_pos;
    outcome.write_pos = state.write_pos;
    outcome.line_no = state.line_no;
    outcome.vertex_count = state.vertex_count;
    outcome.face_count = state.face_count;
    outcome.input_ended_early = state.input_ended_early;
    outcome.negative_list_count = state.negative_list_count;
    for (int number = 1; number <= 8; ++number) {
        // Cells are numbered from 1 and the array from 0: cell 8 lands in cells[7].
        outcome.cells[static_cast<std::size_t>(number - 1)] = state.cell(number).byte();
    }
    outcome.index_count = state.index_count;
    outcome.byte_code = state.byte_code;
    return outcome;
}

}  // namespace plyswap::fuzz
