// Runs the conversion engine over an in-memory input, answering Yes to every
// error dialog, and keeps all that can be seen of the run for comparing one
// path with another: the header alone (read to its end, then written when
// accepted) or the whole conversion.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/header_model.h"
#include "window_tool/conversion_options.h"
#include "window_tool/header_scan.h"

namespace plyswap::fuzz {

enum class RunExtent {
    // header_scan, then header_copy when the header is accepted (whatever
    // the checks of the body would say).
    header,
    whole_conversion,
};

struct EngineOutcome {
    Bytes output;
    window_tool::HeaderResult header = window_tool::HeaderResult::accepted;
    bool records_copied = false;
    bool interrupted = false;  // parked or ended instead of returning
    std::vector<std::string> rows;
    std::vector<std::string> dialogs;
    // Header runs: the output once the header has been read, before
    // anything is copied, and the input position the reading left.
    Bytes output_after_scan;
    double read_pos_after_scan = 0;
    // The state the run leaves.
    double read_pos = 0;
    double write_pos = 0;
    double line_no = 0;
    double vertex_count = 0;
    std::int64_t face_count = 0;
    bool input_ended_early = false;
    bool negative_list_count = false;
    std::array<int, 8> cells{};  // cell_1..cell_8
    float index_count = 0;
    float byte_code = 0;

    bool operator==(const EngineOutcome&) const = default;
};

EngineOutcome run_engine(std::span<const std::uint8_t> input, RunExtent extent,
                         window_tool::ConversionOptions options);

}  // namespace plyswap::fuzz
