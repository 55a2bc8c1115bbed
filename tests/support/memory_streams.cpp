/*
 * Plays files, pipes and full disks from byte vectors, so a conversion can be run against short
 * reads and faults at an exact byte. Sequential reads share one position that rewinding moves,
 * while reads at an offset and views leave it alone. The last function joins an input and an
 * output to a conversion and returns its report with the bytes written.
 */
#include "support/memory_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plyswap::testing {

std::span<const std::uint8_t> MemoryInput::view(std::uint64_t offset, std::size_t count) {
    // An empty span means either not mapped or past the end. A view ignores `fail_at`, and it
    // points into this object's own bytes.
    if (!options_.mapped || offset >= bytes_.size()) {
        return {};
    }
    return std::span<const std::uint8_t>(bytes_).subspan(
        offset, std::min<std::uint64_t>(count, bytes_.size() - offset));
}

platform::Transfer MemoryInput::read(std::span<std::uint8_t> buffer) {
    ++reads_;
    std::uint64_t count =
        std::min<std::uint64_t>({buffer.size(), options_.piece, bytes_.size() - at_});
    // With `fail_at` 10 and pieces of 8, reads give 8 bytes, then 2, then the error. At the end of
    // the data count is 0, so a fault placed there never shows.
    if (options_.fail_at && at_ + count > *options_.fail_at) {
        if (at_ >= *options_.fail_at) {
            return {0, options_.error};
        }
        count = *options_.fail_at - at_;  // the bytes before the fault come first
    }
    std::memcpy(buffer.data(), bytes_.data() + at_, count);
    at_ += count;
    return {static_cast<std::int64_t>(count), 0};
}

platform::Transfer MemoryInput::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    if (!options_.rewindable) {
        return {0, ESPIPE};
    }
    const std::uint64_t end = options_.fail_at.value_or(UINT64_MAX);
    const std::uint64_t held = std::min<std::uint64_t>(bytes_.size(), end);
    const std::uint64_t from = std::min(offset, held);
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), held - from));
    std::memcpy(buffer.data(), bytes_.data() + from, count);
    // Unlike read(), this returns the partial count and the error together: 100 bytes, `fail_at`
    // 60, 20 wanted at 50 give 10 and the error. Short only because the data ended is no error.
    if (count < buffer.size() && held < bytes_.size()) {
        return {static_cast<std::int64_t>(count), options_.error};
    }
    return {static_cast<std::int64_t>(count), 0};
}

bool MemoryInput::rewind_to(std::uint64_t offset) {
    // The end itself is a valid position; a refusal leaves the position unchanged.
    if (!options_.rewindable || offset > bytes_.size()) {
        return false;
    }
    at_ = offset;
    return true;
}

platform::Transfer EndlessInput::read(std::span<std::uint8_t> buffer) {
    // Tested only between reads, so the total may pass the limit by part of a buffer.
    if (given_ >= gives_up_after) {
        return {0, 0};
    }
    for (std::uint8_t& byte : buffer) {
        byte = given_ < head_.size() ? static_cast<std::uint8_t>(head_[given_]) : 0;
        ++given_;
    }
    return {static_cast<std::int64_t>(buffer.size()), 0};
}

platform::Transfer MemoryOutput::write(std::span<const std::uint8_t> bytes) {
    std::size_t fits = bytes.size();
    // With `fail_at` 10 and 8 bytes held, a write of 5 stores 2 and reports the error with that
    // count.
    if (fail_at_ && bytes_.size() + fits > *fail_at_) {
        fits =
            static_cast<std::size_t>(*fail_at_ - std::min<std::uint64_t>(*fail_at_, bytes_.size()));
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(fits));
    if (fits < bytes.size()) {
        return {static_cast<std::int64_t>(fits), error_};
    }
    return {static_cast<std::int64_t>(fits), 0};
}

Streamed stream_in_memory(const Bytes& input, const stream::StreamRequest& request,
                          MemoryInput::Options reading) {
    MemoryInput in(input, reading);
    MemoryOutput out;
    stream::StreamConversion conversion(in, out, request);
    Streamed result{conversion.run(), {}};
    result.output = out.bytes();
    return result;
}

}  // namespace plyswap::testing
