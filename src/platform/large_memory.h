// Memory for a conversion's buffers in one piece, backed by huge pages where
// the system gives them: every page first touched costs a fault, and on
// machines like ours a fault of a small page costs about 10 us, so a
// megabyte of small pages costs more than converting megabytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plyswap::platform {

class LargeMemory {
public:
    explicit LargeMemory(std::size_t bytes);
    ~LargeMemory();
    LargeMemory(const LargeMemory&) = delete;
    LargeMemory& operator=(const LargeMemory&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void* mapping_ = nullptr;
    std::size_t mapped_ = 0;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace plyswap::platform
