// How the conversion moves its bytes.
#pragma once

#include <cstddef>

namespace plyswap::conversion {

// How the bytes move. Block transfers give the same result as one byte at a
// time, much faster; the byte-by-byte path stays for comparison.
struct ConversionOptions {
    bool block_transfers = true;
    // Bytes one block transfer moves at most: large enough to move at disk
    // speed, small enough to answer Pause within a fraction of a second.
    std::size_t block_bytes = std::size_t{1} << 20;
};

}  // namespace plyswap::conversion
