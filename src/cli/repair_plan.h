// What a repair does to one file, worked out before anything is written:
// the file checked, the cause of its faults looked for, and the file as
// mended described (its header as mended, where its records lie), each
// change said on a line of its own; or why it cannot be mended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/byte_stream.h"
#include "ply/header_reader.h"
#include "stream/record_mends.h"
#include "stream/spliced_input.h"

namespace plyswap::cli {

struct RepairPlan {
    // The file as mended, read through a splice; none when it is read as
    // it is (nothing to mend, or only its header's lines).
    std::optional<stream::Splice> splice;
    ply::Encoding encoding = ply::Encoding::binary_little_endian;  // the file's
    bool plain_header = false;  // header lines many readers reject
    // Negative list counts and faces outside the vertices, mended record by
    // record.
    std::optional<stream::RecordMends> mends;
    std::vector<std::string> changes;  // "element vertex: red, green, blue declared float, ..."
    std::vector<std::string> refusal;  // what cannot be mended; nothing is written
    bool failed_reading = false;       // the refusal is a read failure
};

// `file` must be a regular file, readable at any offset.
RepairPlan plan_repair(platform::InputStream& file);

}  // namespace plyswap::cli
