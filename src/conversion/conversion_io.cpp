#include "conversion/conversion_io.h"

#include <algorithm>

#include "conversion/conversion_state.h"
#include "values/numbers.h"

namespace plyswap::conversion {

ConversionIo::ConversionIo(files::Channels& channels, files::Runtime& runtime)
    : channels_(channels), runtime_(runtime) {
    const auto input = channels.identity(input_channel);
    const auto output = channels.identity(output_channel);
    same_file_ = input && output && *input == *output;
}

void ConversionIo::get(double position, values::ByteCell& cell) {
    if (runtime_.error_pending()) {
        return;  // transfers do nothing while an error waits to be shown
    }
    const std::int64_t at = values::round_to_integer(position);
    next_unread_ = std::max(next_unread_, at + 1);
    if (same_file_) {
        const auto kept = kept_.find(at);
        if (kept != kept_.end()) {
            cell.set_byte(kept->second.byte);
            past_end_ = kept->second.past_end;
            kept_.erase(kept);
            return;
        }
    }
    channels_.get_byte(input_channel, at, cell);
    // A failed read leaves the cell as it was and tells nothing about the end.
    past_end_ = !runtime_.error_pending() && channels_.past_end(input_channel);
}

void ConversionIo::put(double position, const values::ByteCell& cell) {
    const std::int64_t at = values::round_to_integer(position);
    if (same_file_ && at >= next_unread_ && kept_.count(at) == 0) {
        keep_unread_input(at);
    }
    channels_.put_byte(output_channel, at, cell);
}

void ConversionIo::keep_unread_input(std::int64_t position) {
    values::ByteCell original;
    channels_.get_byte(input_channel, position, original);
    if (!runtime_.error_pending()) {
        kept_[position] = {original.byte(), channels_.past_end(input_channel)};
    }
}

}  // namespace plyswap::conversion
