// How the conversion moves its bytes, and which byte order it writes.
#pragma once

#include <cstddef>
#include <optional>

namespace plyswap::window_tool {

enum class ByteOrder { big, little };

// How the bytes move. Block transfers give the same result as one byte at a
// time, much faster; the byte-by-byte path stays for comparison.
struct ConversionOptions {
    bool block_transfers = true;
    // Bytes one block transfer moves at most: small enough that a block
    // stays in the processor's cache between being read, converted and
    // written (larger blocks measured slower), and to answer Pause at once.
    std::size_t block_bytes = std::size_t{256} << 10;
    // With blocks, where the input is a file of its own, up to this many
    // blocks of records are read and converted ahead on a thread of their
    // own while the conversion writes; 0 for none.
    std::size_t read_ahead_blocks = 8;
    // The byte order to write. Without one, the opposite of the input's; with
    // one, an input already in it is reported as such and nothing is written.
    std::optional<ByteOrder> output_order{};
};

}  // namespace plyswap::window_tool
