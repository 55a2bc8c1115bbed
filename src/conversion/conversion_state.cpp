/*
 * Puts the per-run state back to its start, with positions and line number at 1, leaving the file
 * names alone.
 */
#include "conversion/conversion_state.h"

namespace plyswap::conversion {

void ConversionState::reset_for_conversion() {
    read_pos = 1;
    line_no = 1;
    vertex_count = 0;
    face_count = 0;
    write_pos = 1;
    line_buf.clear();
    format_line_start = 0;
    layout = LayoutCheck{};
    input_ended_early = false;
}

}  // namespace plyswap::conversion
