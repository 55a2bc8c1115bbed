// Input bytes saved before the output overwrote them, when both names reach
// one file. They lie at or after the next input position to read, mostly in
// one short run, so they are held as a window of positions.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace plyswap::window_tool {

struct KeptByte {
    std::uint8_t byte = 0;
    bool past_end = false;  // the original input ended before this position
};

class KeptInput {
public:
    std::optional<KeptByte> find(std::int64_t position) const;
    void keep(std::int64_t position, KeptByte kept);
    // Forgets every position before `position`: the input there has been read.
    void drop_before(std::int64_t position);
    bool empty() const { return bytes_.empty(); }
    // The positions [begin, end) the window covers; not all of them are kept.
    std::int64_t begin() const { return base_; }
    std::int64_t end() const { return base_ + static_cast<std::int64_t>(bytes_.size()); }

private:
    std::int64_t base_ = 0;  // position of bytes_.front()
    std::deque<std::optional<KeptByte>> bytes_;
};

}  // namespace plyswap::window_tool
