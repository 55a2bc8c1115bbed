// Runs the conversion engine over an in-memory input, the whole conversion
// or its header pass alone, answering Yes to every error dialog, and keeps
// all that can be seen of the run for comparing one path with another.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "conversion/conversion_options.h"
#include "conversion/header_pass.h"
#include "support/overlay_file.h"

namespace plyswap::fuzz {

enum class RunExtent { header_pass, whole_conversion };

struct EngineOutcome {
    Bytes output;
    conversion::HeaderResult header = conversion::HeaderResult::accepted;
    bool records_copied = false;
    bool interrupted = false;  // parked or ended instead of returning
    std::vector<std::string> rows;
    std::vector<std::string> dialogs;
    // The state the run leaves.
    double read_pos = 0;
    double write_pos = 0;
    double line_no = 0;
    double vertex_count = 0;
    std::int64_t face_count = 0;
    bool input_ended_early = false;
    std::vector<int> cells;  // cell_1..4, index count, byte code

    bool operator==(const EngineOutcome&) const = default;
};

EngineOutcome run_engine(std::span<const std::uint8_t> input, RunExtent extent,
                         conversion::ConversionOptions options);

}  // namespace plyswap::fuzz
