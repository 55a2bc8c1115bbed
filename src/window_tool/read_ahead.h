// Blocks of whole records read and converted ahead on a thread of their
// own, while the conversion writes the blocks before them. Reading and
// converting touch no file but the input, so doing them ahead changes
// nothing but the time; every write, every statement check and every step
// aside stays on the conversion's thread. Blocks prepared for positions the
// conversion does not then stand at are simply not used.
//
// The blocks go round a ring. The helper runs ahead as far as the ring
// allows, and each side wakes the other only once half the ring is ready
// (or free): a thread woken for every block would cost more than the block.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "codec/record_conversion.h"
#include "ply/record_layout.h"

namespace plyswap::window_tool {

// A block's bytes, not cleared when made: each byte used is read or
// converted into first, so a small file touches only the first pages of its
// blocks, and a large one is not written over twice.
class BlockBuffer {
public:
    void allocate(std::size_t bytes) {
        bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
        size_ = bytes;
    }
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::span<const std::uint8_t> bytes() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

// One block: the input read at a position, and its whole records converted.
struct PreparedBlock {
    BlockBuffer input;
    BlockBuffer output;
    std::optional<std::size_t> real;  // input bytes read; none when the read failed
    codec::ConvertedRecords converted;
};

// Reads up to buffer.size() bytes at the 0-based offset; the bytes read, or
// none when the read failed.
using BlockReader =
    std::function<std::optional<std::size_t>(std::int64_t, std::span<std::uint8_t>)>;

// Reads `wanted` bytes at `offset` into the block and converts up to `most`
// whole records of those properties.
void prepare_block(PreparedBlock& block, const BlockReader& read, std::int64_t offset,
                   std::size_t wanted, std::span<const ply::PropertyLayout> properties,
                   std::int64_t most, bool input_is_big_endian);

// What a block is read for: where, which element's records, how many bytes
// and at most how many records.
struct BlockRequest {
    std::int64_t offset = 0;
    const ply::ElementLayout* element = nullptr;
    std::span<const ply::PropertyLayout> properties;
    std::size_t wanted = 0;
    std::int64_t most = 0;

    bool operator==(const BlockRequest& other) const {
        return offset == other.offset && element == other.element && wanted == other.wanted &&
               most == other.most;
    }
};

// Bytes a request for up to `most` records asks for: whole records, as many
// as fit in a block, when they all have one size; a whole block otherwise.
std::size_t wanted_bytes(std::span<const ply::PropertyLayout> properties, std::int64_t most,
                         std::size_t block_bytes);

// The request for the block after `block`, read for `request`; none when
// `block` ends the run: it failed, fell short, or took the last record.
// `block_bytes` is what a request of records with lists asks for.
std::optional<BlockRequest> next_request(const BlockRequest& request, const PreparedBlock& block,
                                         std::size_t block_bytes);

class ReadAhead {
public:
    // `read` is called from the helper thread: it must be safe there.
    ReadAhead(BlockReader read, std::size_t block_bytes, std::size_t ring_blocks,
              bool input_is_big_endian);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Drops every block read ahead and starts a run from `request`: its
    // block, then each next one, until one ends the run.
    void start(const BlockRequest& request);
    // The block for exactly this request, waiting for it if the run is on
    // its way there; null when the run went elsewhere or ended before it
    // (then every block read ahead is dropped). The block stays valid until
    // the next take or start.
    PreparedBlock* take(const BlockRequest& request);

private:
    void run();
    std::size_t free_blocks() const;
    bool helper_may_go_on() const;
    void drop_all();

    BlockReader read_;
    std::size_t block_bytes_;
    bool input_is_big_endian_;
    std::vector<PreparedBlock> ring_;
    std::vector<BlockRequest> requests_;  // what each block of the ring was read for
    std::size_t half_;                    // blocks ready, or free, that wake the other side

    std::mutex lock_;
    std::condition_variable helper_wake_;
    std::condition_variable taker_wake_;
    std::size_t head_ = 0;                     // the next block to take
    std::size_t ready_ = 0;                    // blocks read ahead from head_ on
    bool holding_ = false;                     // the block taken last is still in use
    std::optional<BlockRequest> wanted_next_;  // the helper's next block; none when idle
    std::uint64_t run_number_ = 0;             // counts starts and drops
    bool helper_waits_ = false;
    bool taker_waits_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace plyswap::window_tool
