// The header pass over any input: the output is the input's header byte for
// byte except line 2, which becomes the other byte order's format line; the
// pass takes exactly the header's bytes and ends as the header's lines say;
// one byte at a time and blocks of two sizes give the same run.
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/check.h"
#include "support/engine_run.h"
#include "support/header_end.h"
#include "support/header_model.h"
#include "values/numbers.h"

using plyswap::conversion::ConversionOptions;
using namespace plyswap::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plyswap::values::set_floating_point_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const EngineOutcome bytewise = run_engine(input, RunExtent::header_pass, {false, 64});
    const EngineOutcome small_blocks = run_engine(input, RunExtent::header_pass, {true, 7});
    const EngineOutcome blocks = run_engine(input, RunExtent::header_pass, {true, 64});
    FUZZ_CHECK(small_blocks == bytewise, "blocks of 7 bytes give the byte-by-byte run");
    FUZZ_CHECK(blocks == bytewise, "blocks of 64 bytes give the byte-by-byte run");

    const HeaderModel model = model_header(input);
    FUZZ_CHECK(!bytewise.interrupted, "with every dialog answered Yes the pass returns");
    FUZZ_CHECK(header_end_of(bytewise.header) == model.end, "the pass ends as the lines say");
    FUZZ_CHECK(bytewise.read_pos - 1 == static_cast<double>(model.input_bytes),
               "the pass takes the header's bytes and no more");
    FUZZ_CHECK(bytewise.write_pos - 1 == static_cast<double>(model.header.size()),
               "the next output byte follows the header");
    FUZZ_CHECK(bytewise.output == model.file.bytes(),
               "the header is copied byte for byte except line 2");
    return 0;
}
