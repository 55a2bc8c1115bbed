// Binary records reshaped into binary by each element's record program
// (codec/record_program.h), straight from the input's buffer into the
// output's: a record the program cannot write whole (a value its new type
// cannot hold, a record cut short or longer than a buffer) goes through the
// walk over values, which writes it or says where and why it stops.
#pragma once

#include "ply/reshape_plan.h"
#include "stream/input_window.h"
#include "stream/output_window.h"
#include "stream/reshaped_records.h"

namespace plyswap::stream {

ReshapeOutcome walk_programmed(const ply::RecordLayout& input, const ply::ReshapePlan& plan,
                               InputWindow& in, OutputWindow& out, const ReshapeWalk& how);

}  // namespace plyswap::stream
