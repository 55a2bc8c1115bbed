// A whole conversion over any input: byte by byte, in 64-byte blocks and in
// 4096-byte blocks give the same output, rows, dialogs and state; which path
// the header's lines choose (a refusal, the fixed records or the layout as
// declared) and so the rows, the output and where the reading stops are
// those of the models; a refused input writes nothing; the output is never
// longer than the header and what the counts allow, and the declared path
// invents no byte; the warning rows say when a list count was negative and
// when the input ended early (support/conversion_checks.h).
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/check.h"
#include "support/conversion_checks.h"
#include "support/conversion_model.h"
#include "support/engine_run.h"
#include "values/numbers.h"

using namespace plyswap::fuzz;

namespace {

// Inputs whose zero-filled records would come to more than this are
// skipped: the byte-by-byte run would be too slow for fuzzing, and says
// nothing new.
constexpr double zero_fill_budget = 32768;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plyswap::values::set_floating_point_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const ConversionPlan plan = plan_conversion(input);
    if (zero_fill_bytes(plan) > zero_fill_budget) {
        return -1;  // not worth keeping in the corpus either
    }

    const EngineOutcome bytewise = run_engine(input, RunExtent::whole_conversion, {false, 64});
    const EngineOutcome small_blocks = run_engine(input, RunExtent::whole_conversion, {true, 64});
    FUZZ_CHECK(small_blocks == bytewise, "64-byte blocks give the byte-by-byte run");
    // Blocks that take all of a small input at once, long faces included.
    const EngineOutcome blocks = run_engine(input, RunExtent::whole_conversion, {true, 4096});
    FUZZ_CHECK(blocks == bytewise, "4096-byte blocks give the byte-by-byte run");
    check_conversion(input, plan, bytewise);
    return 0;
}
