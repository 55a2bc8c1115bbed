// The file operations the byte-by-byte conversion of a mesh of the fixed
// layout performs, written out independently of the engine: every get and
// put with the statement line a failure of it reports, the cell it fills or
// empties and the byte it moves. Fault tests take their expected lines and
// bytes from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/declared_ply.h"
#include "support/memory_file_system.h"
#include "support/ply_fixture.h"

namespace plyswap::testing {

// The line every statement of a conversion that can fail shows in its error
// dialog, written down from the conversion's rules. It is kept apart from the
// engine's own table on purpose: a line moved there must show here.
namespace failing_lines {

using Line = std::uint32_t;

inline constexpr Line open_input = 95;
inline constexpr Line open_output = 96;
// The header is read to its end first, then read again as it is copied.
inline constexpr Line header_get = 112;
inline constexpr Line header_copy_get = 110;
inline constexpr Line header_put = 114;
// The new format line, written over line 2: each character, then its line feed.
inline constexpr Line big_endian_format_character_put = 141;
inline constexpr Line big_endian_format_line_feed_put = 145;
inline constexpr Line little_endian_format_character_put = 153;
inline constexpr Line little_endian_format_line_feed_put = 157;
// A 4-byte value: gets into cell 1, 2, 3, 4, then puts of cell 4, 3, 2, 1.
inline constexpr Line vertex_value_get[4] = {194, 196, 198, 200};
inline constexpr Line vertex_value_put[4] = {203, 205, 207, 209};
inline constexpr Line vertex_byte_get = 213;
inline constexpr Line vertex_byte_put = 215;
inline constexpr Line index_count_get = 221;
inline constexpr Line index_count_put = 223;
inline constexpr Line face_index_get[4] = {229, 231, 233, 235};
inline constexpr Line face_index_put[4] = {238, 240, 242, 244};
inline constexpr Line close_input = 249;
inline constexpr Line close_output = 250;
// A layout the header declares: the value of n bytes, gets into cells 1 to
// n and puts of cells n down to 1, for a scalar, a list's count and a list
// item.
inline constexpr Line declared_value_get[8] = {310, 312, 314, 316, 318, 320, 322, 324};
inline constexpr Line declared_value_put[8] = {330, 332, 334, 336, 338, 340, 342, 344};
inline constexpr Line declared_count_get[4] = {350, 352, 354, 356};
inline constexpr Line declared_count_put[4] = {360, 362, 364, 366};
inline constexpr Line declared_item_get[8] = {370, 372, 374, 376, 378, 380, 382, 384};
inline constexpr Line declared_item_put[8] = {390, 392, 394, 396, 398, 400, 402, 404};

}  // namespace failing_lines

struct ModelOperation {
    FileOperation::Kind kind;
    std::string name;
    std::int64_t offset = 0;  // 0-based; 0 for opens and closes
    failing_lines::Line line = 0;
    int cell = 0;                // 1 to 8: the cell a get fills or a put writes
    std::uint8_t byte = 0;       // the byte a get reads or a put writes
    bool cell_assigned = false;  // a put of a byte just assigned to the cell
};

// in.ply (the mesh in `input_order`) converted to out.ply, opened in that order.
std::vector<ModelOperation> byte_path_operations(const Mesh& mesh,
                                                 ByteOrder input_order = ByteOrder::big);

// The same for a file of a declared layout; counts as the file's values say
// (a negative count of a signed type gives no items).
std::vector<ModelOperation> declared_byte_path_operations(const PlyFile& file,
                                                          ByteOrder input_order);

// The output after the puts among the first `count` operations, skipping the
// one at index `skip` (none when out of range), applied as a file would.
Bytes output_after(const std::vector<ModelOperation>& operations, std::size_t count,
                   std::size_t skip = SIZE_MAX);

// What `cell` holds just before operation `index`: the byte of the last get
// into it, or of the last put that assigned it; 0 before any.
std::uint8_t cell_before(const std::vector<ModelOperation>& operations, std::size_t index,
                         int cell);

}  // namespace plyswap::testing
