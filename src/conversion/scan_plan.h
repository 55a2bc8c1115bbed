// What the window tool's header scan comes to: the body plan of the counts
// its fixed columns gave and of the layout its lines declare.
#pragma once

#include "conversion/body_plan.h"
#include "conversion/conversion_state.h"
#include "conversion/header_scan.h"

namespace plyswap::conversion {

inline BodyPlan plan_of_scan(const ConversionState& state, const HeaderScan& scan) {
    return plan_body(state.vertex_count, state.face_count, scan.layout);
}

}  // namespace plyswap::conversion
