// The figures of pieces worked out on several threads, added to the file's
// in the order of the pieces: the walk goes on from the first piece that
// did not pass and figures every record from there, so no piece after it
// may be added. A piece's figures wait in one of a few slots until those
// of every piece before it are in; a thread that would run further ahead
// than the slots reach waits before it starts its piece.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "check/figure_columns.h"
#include "check/figures.h"

namespace plyswap::check {

class PieceFigures {
public:
    // What one piece holds, once it passed.
    struct Slot {
        std::size_t element = 0;
        std::vector<ValueFigures> fields;  // those of its element, when figured
        ElementFigures records;
        const FigureShape* shape = nullptr;
        std::uint64_t piece = 0;
        bool filled = false;
    };

    // `first_failed` is the first piece known not to pass, which only
    // goes down; none from there on is added.
    PieceFigures(Figures& figures, std::size_t slots,
                 const std::atomic<std::uint64_t>& first_failed);

    // Waits until the piece's slot is free; false when the piece is past
    // one that failed (or the pass was given up), and nothing is to be done.
    bool wait_for(std::uint64_t piece);
    // The piece's slot, once waited for, to fill.
    Slot& slot(std::uint64_t piece) { return slots_[piece % slots_.size()]; }
    // The piece passed and its slot is filled: it is added as soon as every
    // piece before it has been.
    void filled(std::uint64_t piece);
    // A piece failed, or the pass is given up: the threads waiting look again.
    void wake();

private:
    void add(Slot& slot);

    Figures& figures_;
    const std::atomic<std::uint64_t>& first_failed_;
    std::mutex lock_;
    std::condition_variable freed_;
    std::vector<Slot> slots_;
    std::uint64_t next_ = 0;  // the next piece to add
};

}  // namespace plyswap::check
