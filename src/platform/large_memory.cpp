#include "platform/large_memory.h"

#include <sys/mman.h>

#include <new>

namespace plyswap::platform {

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

}  // namespace

LargeMemory::LargeMemory(std::size_t bytes) : size_(bytes) {
    // Whole huge pages, and room to start on a huge page's boundary: only a
    // whole huge page inside the mapping can be used (untouched room costs
    // no memory).
    mapped_ = ((bytes + huge_page - 1) & ~(huge_page - 1)) + huge_page;
    mapping_ = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
    const std::uintptr_t aligned = (start + huge_page - 1) & ~(huge_page - 1);
    data_ = reinterpret_cast<std::uint8_t*>(aligned);
    // Advice only: without huge pages the memory works the same.
    ::madvise(data_, (bytes + huge_page - 1) & ~(huge_page - 1), MADV_HUGEPAGE);
}

LargeMemory::~LargeMemory() {
    ::munmap(mapping_, mapped_);
}

}  // namespace plyswap::platform
