/*
 * Moves a run of records or values in one go: it checks that blocks may run, gets a block read and
 * converted, writes it, advances both positions, then brings the cells and the list count up to
 * date. copy_records asks the read-ahead ring first and falls back on local_, while copy_values
 * and the fill past the input's end use local_ alone. A result of 0 sends the caller to the
 * byte-by-byte path at the same positions, so a step that fails must leave the positions in state_
 * as they were.
 */
#include "window_tool/record_blocks.h"

#include "window_tool/record_state.h"

#include <algorithm>

namespace plyswap::window_tool {

namespace {

// The largest record of the fixed layout: a block always holds one whole.
constexpr std::size_t least_block_bytes = 1 + 4 * 255;

}  // namespace

// Blocks are raised to at least 1021 bytes, 1 + 4 * 255. When the io gives no reader for another
// thread, ahead_ stays null and blocks are read on this thread.
RecordBlocks::RecordBlocks(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                           std::size_t block_bytes, bool input_is_big_endian,
                           std::size_t ahead_blocks)
    : state_(state),
      io_(io),
      runtime_(runtime),
      input_is_big_endian_(input_is_big_endian),
      block_bytes_(std::max(block_bytes, least_block_bytes)) {
    local_.input.allocate(block_bytes_);
    local_.output.allocate(block_bytes_);
    if (ahead_blocks > 0) {
        if (auto reader = io_.reader_for_other_thread()) {
            ahead_ = std::make_unique<ReadAhead>(std::move(*reader), block_bytes_, ahead_blocks,
                                                 input_is_big_endian_);
        }
    }
}

// The flag is looked at once for each block, so an event raised while a block is moved is met
// before the next one.
bool RecordBlocks::may_run() const {
    return runtime_.flags().event_flag.load() == 0 && state_.read_pos >= resume_at_;
}

// With read_pos at 5000 and 1020 bytes covered, blocks stay off until read_pos reaches 6020.
void RecordBlocks::step_aside_over(std::size_t input_bytes) {
    resume_at_ = state_.read_pos + static_cast<double>(input_bytes);
}

// One byte count moves both positions, because reversing values keeps their length. The write
// comes first: when it fails, neither position has moved and the byte-by-byte path can take the
// same bytes again.
bool RecordBlocks::commit(const PreparedBlock& block, std::size_t bytes, bool past_end) {
    const std::span<const std::uint8_t> converted(block.output.data(), bytes);
    if (!io_.put_block(state_.write_pos, converted, state_.read_pos,
                       std::span<const std::uint8_t>(block.input.data(), block.real.value_or(0)),
                       bytes)) {
        step_aside_over(bytes);
        return false;
    }
    io_.consume_to(state_.read_pos + static_cast<double>(bytes), past_end);
    state_.read_pos += static_cast<double>(bytes);
    state_.write_pos += static_cast<double>(bytes);
    return true;
}

std::int64_t RecordBlocks::fill_past_end(std::span<const ply::PropertyLayout> properties,
                                         std::int64_t most) {
    // A list adds only its count here, since a count of zero brings no items. Records of three
    // 4-byte values take 12 bytes, so a block of 1021 bytes gives at most 85 records, 1020 bytes.
    const std::size_t record_bytes = ply::bytes_without_list_items(properties);
    const std::size_t records =
        std::min(static_cast<std::size_t>(most), block_bytes_ / record_bytes);
    const std::size_t bytes = records * record_bytes;
    std::fill_n(local_.output.data(), bytes, 0);
    local_.real = 0;
    if (!commit(local_, bytes, true)) {
        return 0;
    }
    // Every value read as zeros: so does every cell it went through, and
    // every list count.
    unsigned widest = 0;
    for (const ply::PropertyLayout& property : properties) {
        widest = std::max<unsigned>(widest, property.is_list ? property.count_size : property.size);
        if (property.is_list) {
            state_.index_count = 0;
        }
    }
    // Cells above the widest value were not read through and keep their bytes: a 1-byte count with
    // 4-byte items clears cell 1 alone.
    for (unsigned cell = 1; cell <= widest; ++cell) {
        state_.cell(static_cast<int>(cell)).set_byte(0);
    }
    state_.input_ended_early = true;
    return static_cast<std::int64_t>(records);
}

std::int64_t RecordBlocks::copy_records(const ply::ElementLayout& element,
                                        std::span<const ply::PropertyLayout> properties,
                                        std::int64_t most) {
    if (!may_run() || most <= 0) {
        return 0;
    }
    const std::size_t wanted = wanted_bytes(properties, most, block_bytes_);
    if (wanted == 0) {
        return 0;
    }
    // The element is compared by its address, and the properties are only viewed, so the layout
    // must outlive the requests made from it.
    const BlockRequest request{values::round_to_integer(state_.read_pos), &element, properties,
                               wanted, most};
    PreparedBlock* block = ahead_ ? ahead_->take(request) : nullptr;
    if (block == nullptr || !block->real) {
        // Not read ahead, or the read ahead failed: read here, where a
        // failure is met as it would be without reading ahead.
        block = &local_;
        prepare_block(
            local_,
            [this](std::int64_t position, std::span<std::uint8_t> buffer) {
                return io_.peek_block(static_cast<double>(position), buffer);
            },
            request.offset, wanted, properties, most, input_is_big_endian_);
        if (ahead_) {
            // The blocks after this one are read and converted while it
            // and they are written.
            if (const auto next = next_request(request, local_, block_bytes_)) {
                ahead_->start(*next);
            }
        }
    }
    if (!block->real) {
        // The failure may lie anywhere in the span asked for, so the whole span is left to single
        // bytes.
        step_aside_over(wanted);
        return 0;
    }
    // The end is taken as found only once a byte read on its own lay past
    // it, as every byte would be read one at a time.
    if (*block->real == 0 && element.short_records == ply::ShortRecords::zero_fill &&
        io_.past_end()) {
        return fill_past_end(properties, most);
    }
    const codec::ConvertedRecords& converted = block->converted;
    // Without one whole record nothing is written and resume_at_ stays put, so blocks are tried
    // again after this record has gone byte by byte.
    if (converted.records == 0) {
        return 0;
    }
    if (!commit(*block, converted.bytes)) {
        return 0;
    }
    // The cells are filled from the block's input buffer, so this must come before the next take
    // or start.
    leave_state(state_, converted.seen, block->input.bytes());
    return converted.records;
}

std::int64_t RecordBlocks::copy_values(unsigned size, std::int64_t most) {
    if (!may_run() || most <= 0) {
        return 0;
    }
    const std::size_t fit = block_bytes_ / size;
    // With blocks of 1021 bytes and 4-byte values, 255 fit: 10 values left ask for 40 bytes, 1000
    // left ask for 1020.
    const std::size_t wanted =
        (most < static_cast<std::int64_t>(fit) ? static_cast<std::size_t>(most) : fit) * size;
    const auto real = io_.peek_block(state_.read_pos, {local_.input.data(), wanted});
    if (!real) {
        step_aside_over(wanted);
        return 0;
    }
    local_.real = real;
    // A short read is cut to whole values: 10 bytes of 4-byte values give 2, and the last 2 bytes
    // wait for the byte-by-byte path.
    const std::size_t values = *real / size;
    if (values == 0) {
        return 0;
    }
    codec::reverse_values(local_.input.data(), local_.output.data(), values, size);
    if (!commit(local_, values * size)) {
        return 0;
    }
    codec::RecordSeen seen;
    // The offset at which the last value starts: for 3 values of 4 bytes it is 8, and cells 1 to 4
    // take input bytes 8 to 11.
    seen.last_value[codec::size_class(size)] = static_cast<std::int64_t>((values - 1) * size);
    leave_state(state_, seen, local_.input.bytes());
    return static_cast<std::int64_t>(values);
}

}  // namespace plyswap::window_tool
