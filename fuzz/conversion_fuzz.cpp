// A whole conversion over any input: byte by byte, in 64-byte blocks and in
// 4096-byte blocks give the same output, rows, dialogs and state; the output is the header as the
// header pass must write it followed by the records as the fixed layout
// reverses them; it is never longer than the header and what the counts
// allow; the warning row says whether the input ended early.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "conversion/messages.h"
#include "support/check.h"
#include "support/engine_run.h"
#include "support/header_end.h"
#include "support/header_model.h"
#include "support/record_model.h"
#include "values/numbers.h"

using namespace plyswap::fuzz;

namespace {

// Counts whose zero-filled records would come to more than this are skipped:
// the byte-by-byte run would be too slow for fuzzing, and says nothing new.
constexpr double zero_fill_budget = 32768;

constexpr double largest_count = 9007199254740992.0;  // 2^53
constexpr double largest_vertex = 19;
constexpr double largest_face = 1 + 4 * 255;

double records_of(double count) {
    return count >= 1 ? std::floor(count) : 0;
}

bool has_row(const EngineOutcome& outcome, std::string_view row) {
    return std::find(outcome.rows.begin(), outcome.rows.end(), std::string(row)) !=
           outcome.rows.end();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plyswap::values::set_floating_point_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const EngineOutcome probe = run_engine(input, RunExtent::header_pass, {false, 64});
    if (zero_fill_bytes(probe.vertex_count, probe.face_count) > zero_fill_budget) {
        return -1;  // not worth keeping in the corpus either
    }

    const EngineOutcome bytewise = run_engine(input, RunExtent::whole_conversion, {false, 64});
    const EngineOutcome small_blocks = run_engine(input, RunExtent::whole_conversion, {true, 64});
    FUZZ_CHECK(small_blocks == bytewise, "64-byte blocks give the byte-by-byte run");
    // Blocks that take all of a small input at once, long faces included.
    const EngineOutcome blocks = run_engine(input, RunExtent::whole_conversion, {true, 4096});
    FUZZ_CHECK(blocks == bytewise, "4096-byte blocks give the byte-by-byte run");
    FUZZ_CHECK(!bytewise.interrupted, "with every dialog answered Yes the conversion returns");
    FUZZ_CHECK(
        bytewise.vertex_count == probe.vertex_count && bytewise.face_count == probe.face_count,
        "the counts are the header pass's");

    const HeaderModel header = model_header(input);
    FUZZ_CHECK(header_end_of(bytewise.header) == header.end, "the header ends as its lines say");
    OverlayFile expected = header.file;
    double bound = static_cast<double>(std::max(header.input_bytes, header.header.size()));
    if (bytewise.records_copied) {
        const double vertices = bytewise.vertex_count;
        const std::int64_t faces = bytewise.face_count;
        FUZZ_CHECK(vertices != 0 && faces != 0, "no records without both counts");
        FUZZ_CHECK(std::fabs(vertices) <= largest_count &&
                       std::fabs(static_cast<double>(faces)) <= largest_count,
                   "no records for counts past 2^53");
        const RecordModel records = model_records(input, header.input_bytes, vertices, faces);
        expected.write(header.header.size(), records.records);
        FUZZ_CHECK(bytewise.input_ended_early == records.input_ended,
                   "the run knows when the input ended early");
        FUZZ_CHECK(has_row(bytewise, plyswap::conversion::messages::input_ends_early) ==
                       records.input_ended,
                   "the warning row says when the input ended early");
        bound += largest_vertex * records_of(vertices) +
                 largest_face * static_cast<double>(std::max<std::int64_t>(faces, 0));
    }
    FUZZ_CHECK(static_cast<double>(bytewise.output.size()) <= bound,
               "the output is never longer than the header and what the counts allow");
    FUZZ_CHECK(bytewise.output == expected.bytes(),
               "the output is the rewritten header and the reversed records");
    return 0;
}
