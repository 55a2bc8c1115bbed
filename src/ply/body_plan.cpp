/*
 * Turns a header's counts and declared layout into a plan by one of two routes. `follows_declared`
 * chooses: either the declared layout is taken with its own refusals turned into rows, or the
 * fixed records are built once their counts pass the checks here. Rows present mean a refusal, and
 * several may be given at once. The overloads taking an rvalue choose the same way and differ only
 * in moving the layout instead of copying it.
 */
#include "ply/body_plan.h"

#include <cmath>
#include <cstdint>

#include "ply/messages.h"

namespace plyswap::ply {

namespace {

// Past 2^53 a double no longer counts in steps of one.
constexpr std::int64_t largest_count = std::int64_t{1} << 53;

// The finite test is needed for NaN, which compares false with any bound and would otherwise pass.
// A count of exactly 2^53 is still accepted.
bool count_too_large(double count) {
    return !std::isfinite(count) || std::fabs(count) > static_cast<double>(largest_count);
}

// A face count out of the 64-bit range arrives as INT64_MIN, which is caught too.
bool count_too_large(std::int64_t count) {
    // Compared on both sides instead of through an absolute value, which INT64_MIN does not have
    // in 64 bits.
    return count > largest_count || count < -largest_count;
}

// The order of these tests is the order in which the rows are reported.
std::vector<std::string_view> declared_refusal_rows(const LayoutRefusals& refused) {
    std::vector<std::string_view> rows;
    if (refused.vertex_count_too_large) {
        rows.push_back(messages::vertex_count_too_large);
    }
    if (refused.face_count_too_large) {
        rows.push_back(messages::face_count_too_large);
    }
    if (refused.element_count_too_large) {
        rows.push_back(messages::element_count_too_large);
    }
    if (refused.element_line_not_supported) {
        rows.push_back(messages::element_line_not_supported);
    }
    if (refused.property_not_supported) {
        rows.push_back(messages::property_not_supported);
    }
    return rows;
}

// The records exactly as declared, a record the input does not hold whole
// ending the pass.
BodyPlan declared_plan(const LayoutRefusals& refusals, RecordLayout layout) {
    BodyPlan plan;
    plan.refusal_rows = declared_refusal_rows(refusals);
    plan.layout = std::move(layout);
    plan.layout.numbering = Numbering::declared;
    for (ElementLayout& element : plan.layout.elements) {
        // Set on each element here, as the declared layout is the one that ends the pass at a
        // record cut short.
        element.short_records = ShortRecords::stop_before_value;
    }
    plan.as_declared = true;
    return plan;
}

// A header with property lines that the fixed records' checks would refuse
// for a missing count or its layout is converted as it declares.
bool follows_declared(double vertex_count, std::int64_t face_count, const LayoutReader& declared) {
    // A count that is too large is no reason to leave the fixed records: with a matching layout it
    // goes on to `fixed_plan` and is refused there. A header without property lines takes that
    // route too.
    const bool layout_differs = declared.has_properties() && !declared.matches_fixed();
    return declared.has_properties() && (vertex_count == 0 || face_count == 0 || layout_differs);
}

BodyPlan fixed_plan(double vertex_count, std::int64_t face_count) {
    BodyPlan plan;
    if (vertex_count == 0) {
        plan.refusal_rows.push_back(messages::vertex_not_found);
    }
    if (face_count == 0) {
        plan.refusal_rows.push_back(messages::face_not_found);
    }
    // A count of zero has its row already and passes this test, so a count never gets two rows.
    if (count_too_large(vertex_count)) {
        plan.refusal_rows.push_back(messages::vertex_count_too_large);
    }
    if (count_too_large(face_count)) {
        plan.refusal_rows.push_back(messages::face_count_too_large);
    }
    // The layout is built only from counts that passed; a refused plan keeps an empty one.
    if (plan.refusal_rows.empty()) {
        plan.layout = fixed_layout(vertex_count, face_count);
    }
    return plan;
}

}  // namespace

BodyPlan plan_declared_body(const LayoutReader& declared) {
    RecordLayout layout = declared.layout();
    return declared_plan(declared.refusals(), std::move(layout));
}

BodyPlan plan_declared_body(LayoutReader&& declared) {
    return declared_plan(declared.refusals(), declared.release_layout());
}

BodyPlan plan_body(double vertex_count, std::int64_t face_count, const LayoutReader& declared) {
    if (follows_declared(vertex_count, face_count, declared)) {
        return plan_declared_body(declared);
    }
    return fixed_plan(vertex_count, face_count);
}

BodyPlan plan_body(double vertex_count, std::int64_t face_count, LayoutReader&& declared) {
    // Only reads `declared`, so on the fixed route the caller's layout is still in place.
    if (follows_declared(vertex_count, face_count, declared)) {
        // Inside the function `declared` is an lvalue; without the move, the copying overload
        // would be called.
        return plan_declared_body(std::move(declared));
    }
    return fixed_plan(vertex_count, face_count);
}

// A property line with no element before it also leaves the elements empty, hence the second test.
bool declares_no_elements(const LayoutReader& declared) {
    return declared.layout().elements.empty() && !declared.has_properties();
}

BodyPlan plan_stream_body(double vertex_count, std::int64_t face_count, LayoutReader&& declared) {
    // Has to come before `plan_body`, which would send a header with no properties and zero counts
    // to the fixed records and refuse it for both.
    if (declares_no_elements(declared)) {
        return plan_declared_body(std::move(declared));
    }
    return plan_body(vertex_count, face_count, std::move(declared));
}

}  // namespace plyswap::ply
