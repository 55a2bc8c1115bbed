// How the conversion moves its bytes, and which byte order it writes.
#pragma once

#include <cstddef>
#include <optional>

namespace plyswap::conversion {

enum class ByteOrder { big, little };

// How the bytes move. Block transfers give the same result as one byte at a
// time, much faster; the byte-by-byte path stays for comparison.
struct ConversionOptions {
    bool block_transfers = true;
    // Bytes one block transfer moves at most: large enough to move at disk
    // speed, small enough to answer Pause within a fraction of a second.
    std::size_t block_bytes = std::size_t{1} << 20;
    // The byte order to write. Without one, the opposite of the input's; with
    // one, an input already in it is reported as such and nothing is written.
    std::optional<ByteOrder> output_order{};
};

}  // namespace plyswap::conversion
