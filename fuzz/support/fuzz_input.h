// Reads the fuzzer's bytes as a stream of small choices; once they are used
// up every read gives 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plyswap::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    std::size_t remaining() const { return empty() ? 0 : size_ - at_; }
    std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace plyswap::fuzz
