// What a repair changes in the records themselves: negative list counts
// written as 0 (a signed count below zero means no items, which every
// reader reads alike as 0), and faces with a vertex index outside the
// vertices left out, the face count lowered by as many. The faces to leave
// out are counted in a pass of their own first, so that the header, which
// comes before them, can say how many remain.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/byte_stream.h"

namespace plyswap::stream {

struct RecordMends {
    bool zero_negative_counts = false;
    // The face element and its list of vertex indices (by their places in
    // the input's layout), and how many vertices there are.
    std::optional<std::size_t> face_element;
    std::optional<std::size_t> face_field;
    std::int64_t vertices = 0;
    std::int64_t faces_left_out = 0;  // as counted beforehand
};

struct MendCounts {
    std::uint64_t negative_counts = 0;
    std::int64_t faces_outside = 0;  // faces with an index outside the vertices
    bool read = false;               // the pass read every record
};

// Reads `input` (a PLY file from its first byte) once.
MendCounts count_mends(platform::InputStream& input, const RecordMends& mends);

}  // namespace plyswap::stream
