// A file as the sum of positioned writes: a later write wins where they
// overlap, the file grows to the furthest byte written and never shrinks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plyswap::fuzz {

using Bytes = std::vector<std::uint8_t>;

class OverlayFile {
public:
    void write(std::size_t offset, std::span<const std::uint8_t> data) {
        if (bytes_.size() < offset + data.size()) {
            bytes_.resize(offset + data.size(), 0);
        }
        std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

}  // namespace plyswap::fuzz
