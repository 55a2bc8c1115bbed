/*
 * Planning reads the header, parses the declared layout and settles on one path with its refusal
 * rows; modelling then carries that plan out on the input. An empty list of refusal rows is the
 * only sign that records are converted, so a refusal must leave at least one row. Both steps need
 * the same input, because the plan holds a byte offset into it.
 */
#include "support/conversion_model.h"

#include <cmath>

#include "ply/messages.h"
#include "support/record_model.h"

namespace plyswap::fuzz {

namespace messages = ply::messages;

namespace {

// Up to this size a double holds each whole number exactly. The limit itself is accepted, since
// the tests use strictly greater.
constexpr double count_limit = 9007199254740992.0;  // 2^53

std::string_view header_row(HeaderEnd end) {
    switch (end) {
        case HeaderEnd::not_ply:
            return messages::first_line_not_ply;
        case HeaderEnd::no_end_header:
            return messages::no_end_header;
        case HeaderEnd::empty_input:
            return messages::input_empty;
        case HeaderEnd::ascii_format:
            return messages::ascii_format;
        case HeaderEnd::not_binary_format:
        case HeaderEnd::accepted:
            break;
    }
    return messages::not_binary_format;
}

// The tests are independent, so one header can earn several rows: zero vertices and zero faces
// give two, in this order. Negative counts within the limit are not refused.
std::vector<std::string_view> fixed_refusal_rows(double vertex_count, std::int64_t face_count) {
    std::vector<std::string_view> rows;
    if (vertex_count == 0) {
        rows.push_back(messages::vertex_not_found);
    }
    if (face_count == 0) {
        rows.push_back(messages::face_not_found);
    }
    // The finite test is needed for NaN, which is neither equal to 0 nor greater than the limit.
    if (!std::isfinite(vertex_count) || std::fabs(vertex_count) > count_limit) {
        rows.push_back(messages::vertex_count_too_large);
    }
    // Compared as the integer it is: 2^53 + 1 would round to 2^53 as a double.
    // Out of the 64-bit range the count is the lowest value, caught here too.
    constexpr std::int64_t integer_limit = std::int64_t{1} << 53;
    if (face_count > integer_limit || face_count < -integer_limit) {
        rows.push_back(messages::face_count_too_large);
    }
    return rows;
}

}  // namespace

ConversionPlan plan_conversion(std::span<const std::uint8_t> input) {
    ConversionPlan plan;
    plan.header = model_header(input);
    plan.layout = read_declared_layout(plan.header.layout_lines);
    // Summed before a refused header returns, so its dialogs are still expected.
    plan.dialogs = plan.header.overlong_fixed_counts + plan.layout.overlong_counts;
    const HeaderModel& header = plan.header;
    if (header.end != HeaderEnd::accepted) {
        plan.path = ConversionPath::header_refused;
        plan.refusal_rows = {messages::cannot_read_file, header_row(header.end)};
        return plan;
    }
    // Without a property line the fixed path is taken whatever the counts, and zero counts are
    // refused there. With one, a zero count chooses the declared path even when the layout matches
    // the fixed records.
    const bool declared =
        plan.layout.has_property_line &&
        (header.vertex_count == 0 || header.face_count == 0 || !follows_fixed_records(plan.layout));
    if (declared) {
        plan.path = ConversionPath::declared;
        plan.refusal_rows = declared_refusal_rows(plan.layout);
    } else {
        plan.path = ConversionPath::fixed;
        plan.refusal_rows = fixed_refusal_rows(header.vertex_count, header.face_count);
    }
    // A refused header has already returned with its own rows, so the closing row goes only to the
    // other two paths.
    if (!plan.refusal_rows.empty()) {
        plan.refusal_rows.push_back(messages::cannot_process_file);
    }
    return plan;
}

double zero_fill_bytes(const ConversionPlan& plan) {
    if (plan.path != ConversionPath::fixed || !plan.converts()) {
        return 0;
    }
    return zero_fill_bytes(plan.header.vertex_count, plan.header.face_count);
}

ConversionModel model_conversion(std::span<const std::uint8_t> input, const ConversionPlan& plan) {
    ConversionModel model;
    // A refused input therefore stops right after the header, with no output.
    model.read_end = plan.header.input_bytes;
    if (!plan.converts()) {
        model.rows = plan.refusal_rows;
        return model;
    }
    model.output = plan.header.header;
    const std::size_t body = plan.header.input_bytes;
    if (plan.path == ConversionPath::fixed) {
        const RecordModel records =
            model_records(input, body, plan.header.vertex_count, plan.header.face_count);
        model.output.insert(model.output.end(), records.records.begin(), records.records.end());
        model.read_end = records.read_end;
        model.input_ended = records.input_ended;
        model.last_count = records.last_count;
    } else {
        const DeclaredRecords records =
            model_declared_records(input, body, plan.layout, plan.header.big_endian);
        model.output.insert(model.output.end(), records.records.begin(), records.records.end());
        model.read_end = records.read_end;
        model.input_ended = records.input_ended;
        model.negative_count = records.negative_count;
        model.last_count = records.last_count;
    }
    // Rows are compared in order with the run's, so the negative count must come before the early
    // end.
    if (model.negative_count) {
        model.rows.push_back(messages::negative_list_count);
    }
    if (model.input_ended) {
        model.rows.push_back(messages::input_ends_early);
    }
    return model;
}

}  // namespace plyswap::fuzz
