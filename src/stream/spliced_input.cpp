/*
 * Serves a header from memory and then a range of a file's body as one input stream. One counter
 * tracks the header bytes given and another the file offset of the next body byte; reads use up
 * the first before they touch the second. A rewind resets both, so the same bytes can be read
 * again.
 */
#include "stream/spliced_input.h"

#include <algorithm>
#include <cstring>

namespace plyswap::stream {

bool SplicedInput::rewind_to(std::uint64_t offset) {
    if (offset != 0) {
        return false;
    }
    header_given_ = 0;
    at_ = splice_.body_from;
    return true;
}

platform::Transfer SplicedInput::read(std::span<std::uint8_t> buffer) {
    // A read never joins header and body: the header's last part may fill less than the buffer.
    if (header_given_ < splice_.header.size()) {
        const std::size_t part = std::min<std::size_t>(
            buffer.size(), splice_.header.size() - static_cast<std::size_t>(header_given_));
        std::memcpy(buffer.data(), splice_.header.data() + header_given_, part);
        header_given_ += part;
        return {static_cast<std::int64_t>(part), 0};
    }
    return read_body(buffer);
}

platform::Transfer SplicedInput::read_body(std::span<std::uint8_t> buffer) {
    std::uint64_t wanted = buffer.size();
    if (splice_.body_to) {
        // At or past the end this gives 0, where the unsigned difference would wrap.
        wanted =
            std::min<std::uint64_t>(wanted, *splice_.body_to > at_ ? *splice_.body_to - at_ : 0);
    }
    if (wanted == 0) {
        return {0, 0};
    }
    if (!splice_.drop_cr_before_lf) {
        const platform::Transfer got =
            file_.read_at(at_, buffer.first(static_cast<std::size_t>(wanted)));
        if (got.count > 0) {
            at_ += static_cast<std::uint64_t>(got.count);
        }
        return got;
    }
    // One byte more is read, to see what follows a CR at the piece's end.
    piece_.resize(static_cast<std::size_t>(wanted) + 1);
    const platform::Transfer got = file_.read_at(at_, piece_);
    if (got.error != 0 || got.count == 0) {
        return got;
    }
    std::size_t held = static_cast<std::size_t>(got.count);
    std::size_t usable = std::min<std::size_t>(held, static_cast<std::size_t>(wanted));
    // With at_ 100, body_to 104 and room for 10, five bytes are read but held becomes 4: a CR at
    // 103 stays, as an LF at 104 is outside the body.
    if (splice_.body_to && at_ + held > *splice_.body_to) {
        held = static_cast<std::size_t>(*splice_.body_to - at_);
    }
    std::size_t written = 0;
    for (std::size_t i = 0; i < usable; ++i) {
        if (piece_[i] == '\r' && i + 1 < held && piece_[i + 1] == '\n') {
            continue;
        }
        buffer[written++] = piece_[i];
    }
    // Moves by the bytes looked at, not those written; the extra byte is read again next time.
    at_ += usable;
    // Returning 0 here would look like the end of the input.
    if (written == 0) {
        // Nothing but CRs left out: read on.
        return read_body(buffer);
    }
    return {static_cast<std::int64_t>(written), 0};
}

}  // namespace plyswap::stream
