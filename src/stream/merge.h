// Several PLY files of one layout written as one: the first input's header
// with each element's count the sum of the inputs', then each element's
// records from every input in turn, the vertex indices of faces
// (`vertex_indices` or `vertex_index`) and edges (`vertex1`, `vertex2`)
// moved on by the vertices of the inputs before. Each input is a file,
// read at its elements' places (found in one pass over it first), one at a
// time, so memory stays that of one input's buffers however many there are.
// The inputs may be in any encodings; the output is reshaped and written in
// an encoding as one conversion's is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_stream.h"
#include "ply/reshape_plan.h"
#include "stream/stream_conversion.h"

namespace plyswap::stream {

struct MergeReport : StreamReport {
    // The input a refusal or a failure is about, by its place.
    std::size_t input = 0;
    // Bytes after each input's last record, kept after the merged records.
    std::vector<std::uint64_t> tails;
    // The bytes of all the inputs, for a summary.
    std::uint64_t bytes_in = 0;
};

// `names` name the inputs in messages ("b.ply has another element 2").
MergeReport merge_files(const std::vector<platform::InputStream*>& inputs,
                        const std::vector<std::string>& names, platform::OutputStream& output,
                        const StreamRequest& request);

}  // namespace plyswap::stream
