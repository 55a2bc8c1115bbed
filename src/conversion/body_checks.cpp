/*
 * Decides whether a body is converted as the fixed records, as the records its header declares, or
 * refused with rows. plan_body picks the path: where property lines exist, a missing count or a
 * differing layout hands over to plan_declared_body; otherwise the fixed checks add their rows. A
 * refused fixed plan has no layout filled in, whereas a declared plan carries its layout even when
 * refused, so refusal_rows must be looked at first.
 */
#include "conversion/body_checks.h"

#include <cmath>
#include <cstdint>

#include "conversion/messages.h"

namespace plyswap::conversion {

namespace {

// Past 2^53 a double no longer counts in steps of one.
constexpr std::int64_t largest_count = std::int64_t{1} << 53;

bool count_too_large(double count) {
    // NaN compares false with any bound, so only the isfinite test catches it; 2^53 itself still
    // passes.
    return !std::isfinite(count) || std::fabs(count) > static_cast<double>(largest_count);
}

// A face count out of the 64-bit range arrives as INT64_MIN, which is caught too.
bool count_too_large(std::int64_t count) {
    // Both bounds are compared instead of taking an absolute value, since negating INT64_MIN would
    // overflow.
    return count > largest_count || count < -largest_count;
}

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

}  // namespace

BodyPlan plan_declared_body(const LayoutReader& declared) {
    BodyPlan plan;
    plan.refusal_rows = declared_refusal_rows(declared.refusals());
    plan.layout = declared.layout();
    plan.layout.numbering = Numbering::declared;
    for (ElementLayout& element : plan.layout.elements) {
        element.short_records = ShortRecords::stop_before_value;
    }
    return plan;
}

BodyPlan plan_body(double vertex_count, std::int64_t face_count, const LayoutReader& declared) {
    BodyPlan plan;
    const bool vertex_missing = vertex_count == 0;
    const bool face_missing = face_count == 0;
    const bool layout_differs = declared.has_properties() && !declared.matches_fixed();
    // A header whose counts are present and whose layout matches stays on the fixed path even when
    // a count is too large.
    if (declared.has_properties() && (vertex_missing || face_missing || layout_differs)) {
        return plan_declared_body(declared);
    }
    if (vertex_missing) {
        plan.refusal_rows.push_back(messages::vertex_not_found);
    }
    if (face_missing) {
        plan.refusal_rows.push_back(messages::face_not_found);
    }
    if (count_too_large(vertex_count)) {
        plan.refusal_rows.push_back(messages::vertex_count_too_large);
    }
    if (count_too_large(face_count)) {
        plan.refusal_rows.push_back(messages::face_count_too_large);
    }
    if (plan.refusal_rows.empty()) {
        plan.layout = fixed_layout(vertex_count, face_count);
    }
    return plan;
}

}  // namespace plyswap::conversion
