// The conversion as the main routine runs it: opening the two files, then
// the header read to its end, the checks, and only then the header and the
// records written and both files closed; reported as the rows to print.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "files/channels.h"
#include "ply/record_layout.h"
#include "runtime/runtime.h"
#include "window_tool/conversion_options.h"
#include "window_tool/conversion_state.h"
#include "window_tool/header_scan.h"

namespace plyswap::window_tool {

// Opens state.in_name as the input channel and state.out_name as the output
// channel, each followed by its statement check.
void open_conversion_files(const ConversionState& state, files::Channels& channels,
                           runtime::Runtime& runtime);

struct ConversionReport {
    HeaderResult header = HeaderResult::accepted;
    bool records_copied = false;
    // The input's byte order, once line 2 has said it.
    std::optional<ByteOrder> input_order;
    // The input already had the byte order asked for: nothing was written.
    bool already_in_order = false;
    // The records as they were converted.
    ply::RecordLayout layout;
    // The rows to print, in order, after the echo row.
    std::vector<std::string_view> rows;
};

// Converts from the open input channel to the open output channel; closes
// both after the record pass. A refused file is not written at all; whatever
// ends the run early leaves the channels open for the program end to close.
ConversionReport run_conversion(ConversionState& state, files::Channels& channels,
                                runtime::Runtime& runtime, ConversionOptions options = {});

}  // namespace plyswap::window_tool
