#include "support/engine_run.h"

#include "conversion/conversion_io.h"
#include "conversion/engine_harness.h"

namespace plyswap::fuzz {

EngineOutcome run_engine(std::span<const std::uint8_t> input, RunExtent extent,
                         conversion::ConversionOptions options) {
    testing::EngineHarness engine;
    engine.options = options;
    engine.test.box.set_default_answer(platform::BoxAnswer::yes);
    engine.fs.set_file("in.ply", testing::Bytes(input.begin(), input.end()));
    auto& state = engine.state;
    state.in_name = "in.ply";
    state.out_name = "out.ply";

    EngineOutcome outcome;
    try {
        if (extent == RunExtent::header_pass) {
            conversion::open_conversion_files(state, engine.channels, engine.test.runtime);
            state.reset_for_conversion();
            conversion::ConversionIo io(engine.channels, engine.test.runtime);
            outcome.header = conversion::header_pass(state, io, engine.test.runtime, options);
        } else {
            const auto report = engine.convert_names("in.ply", "out.ply");
            outcome.header = report.header;
            outcome.records_copied = report.records_copied;
            outcome.rows.assign(report.rows.begin(), report.rows.end());
        }
    } catch (const testing::ProgramParked&) {
        outcome.interrupted = true;
    } catch (const testing::ProcessExited&) {
        outcome.interrupted = true;
    }
    if (engine.fs.exists("out.ply")) {
        const testing::Bytes output = engine.output();
        outcome.output.assign(output.begin(), output.end());
    }
    outcome.dialogs = engine.dialogs();
    outcome.read_pos = state.read_pos;
    outcome.write_pos = state.write_pos;
    outcome.line_no = state.line_no;
    outcome.vertex_count = state.vertex_count;
    outcome.face_count = state.face_count;
    outcome.input_ended_early = state.input_ended_early;
    outcome.cells = engine.cells();
    return outcome;
}

}  // namespace plyswap::fuzz
