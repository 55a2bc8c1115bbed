#include "conversion/record_blocks.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace plyswap::conversion {

namespace {

constexpr std::size_t vertex_bytes = 19;
constexpr std::size_t four_byte_values = 4;
// A block holds at least one whole record of either kind.
constexpr std::size_t max_face_bytes = 1 + 4 * 255;

// Writes the 4-byte value at `from` into `to` with its bytes reversed.
void reverse_value(const std::uint8_t* from, std::uint8_t* to) {
    std::uint32_t value;
    std::memcpy(&value, from, sizeof value);
    value = __builtin_bswap32(value);
    std::memcpy(to, &value, sizeof value);
}

}  // namespace

RecordBlocks::RecordBlocks(ConversionState& state, ConversionIo& io, files::Runtime& runtime,
                           std::size_t block_bytes)
    : state_(state),
      io_(io),
      runtime_(runtime),
      input_(std::max(block_bytes, max_face_bytes)),
      output_(input_.size()) {}

bool RecordBlocks::may_run() const {
    return runtime_.flags().event_flag.load() == 0 && state_.read_pos >= resume_at_;
}

void RecordBlocks::step_aside_over(std::size_t input_bytes) {
    resume_at_ = state_.read_pos + static_cast<double>(input_bytes);
}

bool RecordBlocks::commit(std::size_t input_bytes, std::size_t real_input, bool past_end) {
    const std::span<const std::uint8_t> converted(output_.data(), input_bytes);
    if (!io_.put_block(state_.write_pos, converted, state_.read_pos,
                       std::span<const std::uint8_t>(input_.data(), real_input), input_bytes)) {
        return false;
    }
    io_.consume_to(state_.read_pos + static_cast<double>(input_bytes), past_end);
    state_.read_pos += static_cast<double>(input_bytes);
    state_.write_pos += static_cast<double>(input_bytes);
    return true;
}

bool RecordBlocks::fill_past_end(std::size_t records, std::size_t record_bytes) {
    const std::size_t bytes = records * record_bytes;
    std::fill_n(output_.begin(), bytes, 0);
    if (!commit(bytes, 0, true)) {
        step_aside_over(bytes);
        return false;
    }
    state_.input_ended_early = true;
    return true;
}

std::int64_t RecordBlocks::copy_vertices(std::int64_t most, bool zero_fill) {
    if (!may_run() || most <= 0) {
        return 0;
    }
    const std::size_t wanted =
        std::min<std::size_t>(static_cast<std::size_t>(most), input_.size() / vertex_bytes);
    const auto real = io_.peek_block(state_.read_pos,
                                     std::span<std::uint8_t>(input_.data(), wanted * vertex_bytes));
    if (!real) {
        step_aside_over(wanted * vertex_bytes);
        return 0;
    }
    // The end is taken as found only once a byte read on its own lay past it,
    // as every byte would be read one at a time.
    if (*real == 0 && zero_fill && io_.past_end()) {
        // Every byte from here on reads as zero: so do the cells.
        if (!fill_past_end(wanted, vertex_bytes)) {
            return 0;
        }
        for (values::ByteCell* cell :
             {&state_.cell_1, &state_.cell_2, &state_.cell_3, &state_.cell_4}) {
            cell->set_byte(0);
        }
        return static_cast<std::int64_t>(wanted);
    }
    const std::size_t records = *real / vertex_bytes;
    if (records == 0) {
        return 0;
    }
    for (std::size_t r = 0; r < records; ++r) {
        const std::uint8_t* from = input_.data() + r * vertex_bytes;
        std::uint8_t* to = output_.data() + r * vertex_bytes;
        for (std::size_t v = 0; v < four_byte_values; ++v) {
            reverse_value(from + 4 * v, to + 4 * v);
        }
        std::memcpy(to + 16, from + 16, 3);
    }
    if (!commit(records * vertex_bytes, *real)) {
        step_aside_over(records * vertex_bytes);
        return 0;
    }
    // The cells as the last record left them: its fourth value went through
    // all four, then its three single bytes through the first.
    const std::uint8_t* last = input_.data() + (records - 1) * vertex_bytes;
    state_.cell_1.set_byte(last[18]);
    state_.cell_2.set_byte(last[13]);
    state_.cell_3.set_byte(last[14]);
    state_.cell_4.set_byte(last[15]);
    return static_cast<std::int64_t>(records);
}

std::int64_t RecordBlocks::copy_faces(std::int64_t most, bool zero_fill) {
    if (!may_run() || most <= 0) {
        return 0;
    }
    const auto real = io_.peek_block(state_.read_pos, input_);
    if (!real) {
        step_aside_over(input_.size());
        return 0;
    }
    if (*real == 0 && zero_fill && io_.past_end()) {
        // Past the input's end each face reads as a zero count: one byte.
        const std::size_t faces =
            std::min<std::size_t>(static_cast<std::size_t>(most), input_.size());
        if (!fill_past_end(faces, 1)) {
            return 0;
        }
        state_.cell_1.set_byte(0);
        state_.index_count = 0;
        return static_cast<std::int64_t>(faces);
    }
    std::size_t at = 0;
    std::int64_t faces = 0;
    while (faces < most && at < *real) {
        const std::size_t count = input_[at];
        const std::size_t size = 1 + 4 * count;
        if (at + size > *real) {
            break;  // the face goes on past the block or past the input's end
        }
        output_[at] = input_[at];
        for (std::size_t i = 0; i < count; ++i) {
            reverse_value(&input_[at + 1 + 4 * i], &output_[at + 1 + 4 * i]);
        }
        at += size;
        ++faces;
    }
    if (faces == 0) {
        return 0;
    }
    if (!commit(at, *real)) {
        step_aside_over(at);
        return 0;
    }
    // The cells as the faces left them: the count through the first cell, each
    // index through all four.
    std::size_t face_at = 0;
    for (std::int64_t f = 0; f < faces; ++f) {
        const std::size_t count = input_[face_at];
        state_.cell_1.set_byte(input_[face_at]);
        if (count > 0) {
            const std::uint8_t* last = &input_[face_at + 1 + 4 * (count - 1)];
            state_.cell_1.set_byte(last[0]);
            state_.cell_2.set_byte(last[1]);
            state_.cell_3.set_byte(last[2]);
            state_.cell_4.set_byte(last[3]);
        }
        state_.index_count = static_cast<values::single>(count);
        face_at += 1 + 4 * count;
    }
    return faces;
}

}  // namespace plyswap::conversion
