/*
 * Compares one engine run with what the models predict for the same input and aborts at the first
 * property that differs. Header facts and the dialog count come straight from the plan, while
 * rows, output bytes and stop positions come from a model pass made here. After these exact
 * comparisons the output length is also bounded by plain arithmetic on the counts or the input
 * size.
 */
#include "support/conversion_checks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ply/messages.h"
#include "support/check.h"
#include "support/header_end.h"

namespace plyswap::fuzz {

namespace {

// A fixed vertex is four 4-byte values and three single bytes, 16 + 3 = 19; a face is one count
// byte and at most 255 4-byte items, 1021 bytes.
constexpr double largest_vertex = 19;
constexpr double largest_face = 1 + 4 * 255;

// Whole records a fractional count stands for: 2.7 gives 2. Anything below 1, negative counts
// included, gives 0, and so does NaN because the comparison is false.
double records_of(double count) {
    return count >= 1 ? std::floor(count) : 0;
}

bool has_row(const EngineOutcome& outcome, std::string_view row) {
    return std::find(outcome.rows.begin(), outcome.rows.end(), std::string(row)) !=
           outcome.rows.end();
}

}  // namespace

void check_conversion(std::span<const std::uint8_t> input, const ConversionPlan& plan,
                      const EngineOutcome& run) {
    FUZZ_CHECK(!run.interrupted, "with every dialog answered Yes the conversion returns");
    const HeaderModel& header = plan.header;
    FUZZ_CHECK(header_end_of(run.header) == header.end, "the header ends as its lines say");
    FUZZ_CHECK(run.vertex_count == header.vertex_count && run.face_count == header.face_count,
               "the counts are those of the fixed columns");
    FUZZ_CHECK(run.line_no == static_cast<double>(header.last_line),
               "the header is read up to the line that decides");
    FUZZ_CHECK(run.dialogs.size() == plan.dialogs,
               "one error dialog for each count text with too many prefix digits");

    const ConversionModel model = model_conversion(input, plan);
    const std::vector<std::string> rows(model.rows.begin(), model.rows.end());
    FUZZ_CHECK(run.rows == rows, "the rows are those of the path the header chooses");
    FUZZ_CHECK(run.records_copied == plan.converts(), "records are copied unless refused");
    FUZZ_CHECK(run.output == model.output,
               "the output is the rewritten header and the records as the path moves them");
    // Positions in the run count from 1 and name the next byte, so one less is the number of bytes
    // consumed.
    FUZZ_CHECK(run.read_pos - 1 == static_cast<double>(model.read_end),
               "the input is read up to where the path stops");
    FUZZ_CHECK(run.write_pos - 1 == static_cast<double>(model.output.size()),
               "the next output byte follows the last one written");
    FUZZ_CHECK(run.input_ended_early == model.input_ended &&
                   has_row(run, ply::messages::input_ends_early) == model.input_ended,
               "the run and its warning row know when the input ended early");
    FUZZ_CHECK(run.negative_list_count == model.negative_count,
               "the run knows when a list count was negative");
    // The 64-bit count is rounded to single precision first, so 16777217 compares as 16777216.
    FUZZ_CHECK(run.index_count == static_cast<float>(model.last_count),
               "the index count is the last list count read");

    if (!plan.converts()) {
        FUZZ_CHECK(run.output.empty(), "a refused input writes nothing");
    } else if (plan.path == ConversionPath::fixed) {
        // A negative face count is raised to 0, or it would pull the bound below the header's own
        // length.
        const double faces = static_cast<double>(std::max<std::int64_t>(header.face_count, 0));
        const double bound = static_cast<double>(header.header.size()) +
                             largest_vertex * records_of(header.vertex_count) +
                             largest_face * faces;
        FUZZ_CHECK(static_cast<double>(run.output.size()) <= bound,
                   "the output is never longer than the header and what the counts allow");
    } else {
        // The first comparison must come first: it keeps the unsigned subtraction after it from
        // wrapping.
        FUZZ_CHECK(
            run.output.size() >= header.header.size() &&
                run.output.size() - header.header.size() <= input.size() - header.input_bytes,
            "the declared path writes no more record bytes than the input holds");
    }
}

}  // namespace plyswap::fuzz
