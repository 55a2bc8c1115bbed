// The bytes of a conversion's buffer: a small one from the heap, a large one
// from memory that huge pages may back, where first touching it costs one
// fault instead of hundreds. Neither is cleared when made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/large_memory.h"

namespace plyswap::stream {

// Whether a large buffer may take huge pages: not for the many small
// buffers of helper threads, where each would hold a whole huge page.
enum class Backing : std::uint8_t { fitted, heap };

class BufferMemory {
public:
    static constexpr std::size_t large = std::size_t{64} << 10;

    BufferMemory() = default;
    explicit BufferMemory(std::size_t bytes, Backing backing = Backing::fitted) {
        if (bytes >= large && backing == Backing::fitted) {
            mapped_ = std::make_unique<platform::LargeMemory>(bytes);
            data_ = mapped_->data();
        } else {
            heap_ = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
            data_ = heap_.get();
        }
    }
    std::uint8_t* data() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    std::unique_ptr<std::uint8_t[]> heap_;
    std::unique_ptr<platform::LargeMemory> mapped_;
    std::uint8_t* data_ = nullptr;
};

}  // namespace plyswap::stream
