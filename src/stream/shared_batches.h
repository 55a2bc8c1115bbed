// The loop that shares a walk over records between helper threads: the
// input's unused bytes cut into batches of whole records, each batch given
// to a helper with a copy of its bytes (or, where the input is read in
// place, a view of them in its mapping), the results taken back in order on
// the calling thread. The input's buffer holds only what is not yet given;
// when a batch comes back that the one-thread walk must take over, its
// bytes and those of every later batch are put back before the rest, so
// that walk reads the input as though no batch had been cut.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "stream/batch_pool.h"
#include "stream/input_window.h"

namespace plyswap::stream {

struct BatchedWalk {
    std::size_t helpers = 2;                           // 0 or 1: all on this thread
    std::size_t batch_bytes = std::size_t{256} << 10;  // input bytes a batch takes, at most
    // Input bytes of all the batches given at once, at most: with many
    // helpers the batches are smaller, so that memory does not grow with
    // the processors (each batch's output and each helper's buffers are a
    // few times its input).
    std::size_t bytes_in_flight = std::size_t{2} << 20;
};

// The batches' size and count for the helpers asked for: two batches a
// helper and one more, each as large as asked while all of them fit in the
// bytes allowed in flight, smaller past that down to a floor, and fewer
// batches (with as many helpers as they keep busy) past the floor.
struct BatchSizing {
    std::size_t helpers = 0;
    std::size_t batches = 0;
    std::size_t batch_bytes = 0;
};
BatchSizing size_batches(const BatchedWalk& batching);

// What happens after a batch is taken back.
enum class TakenBatch : std::uint8_t {
    next,       // its results are used: go on with the next
    walk_here,  // the one-thread walk goes on from this batch's first record
    stop,       // the whole walk stops (its output failed, say)
};

struct SharedEnd {
    std::int64_t records = 0;  // records whose batches were used
    std::uint64_t line = 0;    // the line of the first record not used
    bool stopped = false;      // a batch taken asked to stop
};

// `cut` sets the batch's bytes (the first of those given) and records from
// the bytes given (the input's unused bytes; records before them as the
// second argument), false
// when it finds no batch there; `work` runs on the helpers; `take` on this
// thread, batch by batch in order. Without two helpers started, nothing is
// cut and the walk is all the caller's.
SharedEnd share_batches(
    InputWindow& input, const BatchSizing& sizing, std::uint64_t first_line,
    const std::function<void(Batch&)>& work,
    const std::function<bool(std::span<const std::uint8_t>, std::int64_t, Batch&)>& cut,
    const std::function<TakenBatch(Batch&)>& take);

// Input windows viewing each batch's bytes where they lie, one for each
// batch of the ring, kept from one time round to the next. Each is made on
// the helper that first needs it, so memory that cannot be had is thrown
// where its batch is taken; none is the thread's own, as thread-local
// state the C library may fail to set up without ending the process.
class BatchInputs {
public:
    explicit BatchInputs(std::size_t batches) : windows_(batches) {}
    // For the helper working on `batch`; `capacity` is what the readers
    // may ask the window to hold at once.
    InputWindow& view(const Batch& batch, std::size_t capacity);

private:
    std::vector<std::unique_ptr<InputWindow>> windows_;
};

// A cut of text lines, one record each: whole lines from the start of
// `bytes` within `limit` bytes (no CR LF split; after a header of lone CRs
// each CR and LF ends a line), never reaching the last of `records_left`
// records, which with what follows them are the one-thread walk's.
bool cut_text_lines(std::span<const std::uint8_t> bytes, std::size_t limit, bool cr_lines,
                    std::int64_t records_left, Batch& batch);

}  // namespace plyswap::stream
