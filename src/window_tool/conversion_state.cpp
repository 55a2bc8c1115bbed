/*
 * Puts the conversion's counts, positions and flags back to their starting values and reaches the
 * byte cells by number.
 */
#include "window_tool/conversion_state.h"

namespace plyswap::window_tool {

void ConversionState::reset_for_conversion() {
    read_pos = 1;
    line_no = 1;
    vertex_count = 0;
    face_count = 0;
    write_pos = 1;
    line_buf.clear();
    format_line_start = 0;
    input_ended_early = false;
    negative_list_count = false;
}

values::ByteCell& ConversionState::cell(int number) {
    values::ByteCell* const cells[] = {&cell_1, &cell_2, &cell_3, &cell_4,
                                       &cell_5, &cell_6, &cell_7, &cell_8};
    // The number must be 1 to 8: cell 1 is entry 0, cell 8 entry 7.
    return *cells[number - 1];
}

}  // namespace plyswap::window_tool
