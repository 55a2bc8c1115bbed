// The header over any input, read to its end and then, only when accepted,
// written: the reading ends as the header's lines say, takes exactly the
// header's bytes and writes nothing; an accepted header is then written byte
// for byte except line 2, which becomes the other byte order's format line;
// the counts of the fixed columns and the error dialogs of overlong count
// texts are those the lines give; one byte at a time and blocks of two sizes
// give the same run.
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/check.h"
#include "support/declared_model.h"
#include "support/engine_run.h"
#include "support/header_end.h"
#include "support/header_model.h"
#include "values/numbers.h"

using namespace plyswap::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plyswap::values::set_floating_point_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const EngineOutcome bytewise = run_engine(input, RunExtent::header, {false, 64});
    const EngineOutcome small_blocks = run_engine(input, RunExtent::header, {true, 7});
    const EngineOutcome blocks = run_engine(input, RunExtent::header, {true, 64});
    FUZZ_CHECK(small_blocks == bytewise, "blocks of 7 bytes give the byte-by-byte run");
    FUZZ_CHECK(blocks == bytewise, "blocks of 64 bytes give the byte-by-byte run");

    const HeaderModel model = model_header(input);
    FUZZ_CHECK(!bytewise.interrupted, "with every dialog answered Yes the header run returns");
    FUZZ_CHECK(header_end_of(bytewise.header) == model.end, "the reading ends as the lines say");
    FUZZ_CHECK(bytewise.read_pos_after_scan - 1 == static_cast<double>(model.input_bytes),
               "the reading takes the header's bytes and no more");
    FUZZ_CHECK(bytewise.output_after_scan.empty(), "reading the header writes nothing");
    FUZZ_CHECK(bytewise.line_no == static_cast<double>(model.last_line),
               "the reading ends on the line that decides");
    FUZZ_CHECK(
        bytewise.vertex_count == model.vertex_count && bytewise.face_count == model.face_count,
        "the counts are those of the fixed columns, the last line's");
    const std::size_t dialogs =
        model.overlong_fixed_counts + read_declared_layout(model.layout_lines).overlong_counts;
    FUZZ_CHECK(bytewise.dialogs.size() == dialogs,
               "one error dialog for each count text with too many prefix digits");

    if (model.end == HeaderEnd::accepted) {
        FUZZ_CHECK(bytewise.output == model.header,
                   "the header is written byte for byte except line 2");
        FUZZ_CHECK(bytewise.read_pos - 1 == static_cast<double>(model.input_bytes),
                   "writing the header reads it again to its end");
        FUZZ_CHECK(bytewise.write_pos - 1 == static_cast<double>(model.header.size()),
                   "the next output byte follows the header");
    } else {
        FUZZ_CHECK(bytewise.output.empty() && bytewise.write_pos == 1,
                   "a refused header is not written");
    }
    return 0;
}
