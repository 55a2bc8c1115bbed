// The fixed line number of every statement of the conversion, passed to the
// statement check that follows it. The numbers of the statements that can
// fail are the ones the error dialog shows after "Line:".
#pragma once

#include <cstdint>

namespace plyswap::window_tool::lines {

using Line = std::uint32_t;

// The main routine's dialogue.
inline constexpr Line first_banner_row = 10;  // one line per banner row, 10 to 17
inline constexpr Line input_prompt = 20;
inline constexpr Line input_answer_prompt = 21;
inline constexpr Line read_input_name = 22;
inline constexpr Line output_prompt = 24;
inline constexpr Line output_answer_prompt = 25;
inline constexpr Line read_output_name = 26;
inline constexpr Line trim_output_name = 27;
inline constexpr Line empty_row = 29;
inline constexpr Line echo_row = 97;
inline constexpr Line first_message_row = 252;  // one line per message row

// Opening and closing the two files.
inline constexpr Line open_input = 95;
inline constexpr Line open_output = 96;
inline constexpr Line reset_state = 98;
inline constexpr Line close_input = 249;
inline constexpr Line close_output = 250;

// The header, first read to its end without writing.
inline constexpr Line get_header_byte = 112;
inline constexpr Line advance_header_read = 113;
inline constexpr Line take_byte_code = 117;
inline constexpr Line append_to_line = 119;
inline constexpr Line trim_line = 121;
inline constexpr Line test_end_header = 123;
inline constexpr Line note_format_line_start = 126;
inline constexpr Line test_format_line = 131;
inline constexpr Line take_layout_line = 161;
inline constexpr Line take_vertex_count = 164;
inline constexpr Line take_face_count = 167;
inline constexpr Line clear_line = 170;
inline constexpr Line advance_line_number = 171;

// Then written: read again and copied, its line 2 replaced.
inline constexpr Line copy_get_header_byte = 110;
inline constexpr Line advance_copy_read = 111;
inline constexpr Line put_header_byte = 114;
inline constexpr Line advance_header_write = 115;
inline constexpr Line rewind_to_format_line = 134;
inline constexpr Line big_endian_character_loop = 138;
inline constexpr Line take_big_endian_character = 140;
inline constexpr Line put_big_endian_character = 141;
inline constexpr Line advance_big_endian_character = 142;
inline constexpr Line take_big_endian_line_feed = 144;
inline constexpr Line put_big_endian_line_feed = 145;
inline constexpr Line advance_big_endian_line_feed = 146;
inline constexpr Line little_endian_character_loop = 150;
inline constexpr Line take_little_endian_character = 152;
inline constexpr Line put_little_endian_character = 153;
inline constexpr Line advance_little_endian_character = 154;
inline constexpr Line take_little_endian_line_feed = 156;
inline constexpr Line put_little_endian_line_feed = 157;
inline constexpr Line advance_little_endian_line_feed = 158;

// One value moved: its bytes read into the cells one to n, then written from
// cell n down to cell one, each transfer followed by the advance of its
// position (the next number). Only the first n lines of each are used.
struct ValueLines {
    Line get[8];
    Line put[8];
};

// The fixed records.
inline constexpr Line vertex_loop = 190;
inline constexpr Line vertex_value_loop = 192;
inline constexpr Line vertex_byte_loop = 211;
inline constexpr Line face_loop = 218;
inline constexpr Line take_index_count = 225;
inline constexpr Line face_index_loop = 227;
inline constexpr ValueLines vertex_value{{194, 196, 198, 200}, {203, 205, 207, 209}};
inline constexpr ValueLines vertex_byte{{213}, {215}};
inline constexpr ValueLines face_index_count{{221}, {223}};
inline constexpr ValueLines face_index{{229, 231, 233, 235}, {238, 240, 242, 244}};

// The records of a layout the header declares.
inline constexpr Line declared_record_loop = 300;
inline constexpr Line declared_value_loop = 302;
inline constexpr Line take_list_count = 304;
inline constexpr Line list_item_loop = 306;
inline constexpr ValueLines declared_value{{310, 312, 314, 316, 318, 320, 322, 324},
                                           {330, 332, 334, 336, 338, 340, 342, 344}};
inline constexpr ValueLines declared_list_count{{350, 352, 354, 356}, {360, 362, 364, 366}};
inline constexpr ValueLines declared_list_item{{370, 372, 374, 376, 378, 380, 382, 384},
                                               {390, 392, 394, 396, 398, 400, 402, 404}};

}  // namespace plyswap::window_tool::lines
