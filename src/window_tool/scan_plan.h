// What the window tool's header scan comes to: the body plan of the counts
// its fixed columns gave and of the layout its lines declare.
#pragma once

#include "ply/body_plan.h"
#include "window_tool/conversion_state.h"
#include "window_tool/header_scan.h"

namespace plyswap::window_tool {

inline ply::BodyPlan plan_of_scan(const ConversionState& state, const HeaderScan& scan) {
    return ply::plan_body(state.vertex_count, state.face_count, scan.layout);
}

}  // namespace plyswap::window_tool
