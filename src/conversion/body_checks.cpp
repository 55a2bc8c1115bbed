#include "conversion/body_checks.h"

#include <cmath>
#include <cstdint>

#include "conversion/messages.h"

namespace plyswap::conversion {

namespace {

// Past 2^53 a double no longer counts in steps of one.
constexpr std::int64_t largest_count = std::int64_t{1} << 53;

bool count_too_large(double count) {
    return !std::isfinite(count) || std::fabs(count) > static_cast<double>(largest_count);
}

// A face count out of the 64-bit range arrives as INT64_MIN, which is caught too.
bool count_too_large(std::int64_t count) {
    return count > largest_count || count < -largest_count;
}

}  // namespace

std::vector<std::string_view> body_check_failures(const ConversionState& state) {
    std::vector<std::string_view> rows;
    if (state.vertex_count == 0) {
        rows.push_back(messages::vertex_not_found);
    }
    if (state.face_count == 0) {
        rows.push_back(messages::face_not_found);
    }
    if (count_too_large(state.vertex_count)) {
        rows.push_back(messages::vertex_count_too_large);
    }
    if (count_too_large(state.face_count)) {
        rows.push_back(messages::face_count_too_large);
    }
    if (state.layout.has_properties()) {
        if (!state.layout.vertex_layout_supported()) {
            rows.push_back(messages::vertex_layout_not_supported);
        }
        if (!state.layout.face_layout_supported()) {
            rows.push_back(messages::face_layout_not_supported);
        }
        if (!state.layout.elements_supported()) {
            rows.push_back(messages::elements_not_supported);
        }
    }
    return rows;
}

}  // namespace plyswap::conversion
