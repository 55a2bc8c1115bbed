/*
 * Adds figures in piece order though threads finish in any order, using the slots as a ring. A
 * thread calls `wait_for`, fills its `slot`, then calls `filled`, which adds the unbroken run of
 * filled pieces from `next_` under the lock.
 */
#include "check/piece_figures.h"

namespace plyswap::check {

PieceFigures::PieceFigures(Figures& figures, std::size_t slots,
                           const std::atomic<std::uint64_t>& first_failed)
    : figures_(figures), first_failed_(first_failed), slots_(slots) {}

bool PieceFigures::wait_for(std::uint64_t piece) {
    std::unique_lock<std::mutex> hold(lock_);
    // With 4 slots and `next_` at 10, pieces 10 to 13 may start; 14 would share the slot of 10.
    freed_.wait(hold,
                [&] { return piece < next_ + slots_.size() || piece >= first_failed_.load(); });
    return piece < first_failed_.load();
}

void PieceFigures::filled(std::uint64_t piece) {
    const std::lock_guard<std::mutex> hold(lock_);
    Slot& mine = slot(piece);
    mine.piece = piece;
    mine.filled = true;
    bool added = false;
    for (;;) {
        Slot& next = slot(next_);
        // If 11 is filled before 10, it stays here until 10 arrives, then both are added.
        if (!next.filled || next.piece != next_) {
            break;
        }
        add(next);
        next.filled = false;
        ++next_;
        added = true;
    }
    if (added) {
        freed_.notify_all();
    }
}

void PieceFigures::wake() {
    // Holding the lock keeps the notice from falling between a waiter's test and its sleep.
    const std::lock_guard<std::mutex> hold(lock_);
    freed_.notify_all();
}

void PieceFigures::add(Slot& slot) {
    figures_.take(slot.element, slot.records);
    // `shape` is read only past this point, so it must be set whenever `fields` is not empty.
    if (slot.fields.empty()) {
        return;
    }
    const FigureShape& shape = *slot.shape;
    for (std::size_t f = 0; f < slot.fields.size(); ++f) {
        figures_.take(shape.first_field + f, slot.fields[f]);
    }
    // Every record of a piece that passed has its first record's counts.
    for (const SharedCount& count : shape.counts) {
        figures_.list_count(shape.first_field + count.field, count.count,
                            static_cast<std::uint64_t>(slot.records.records));
    }
}

}  // namespace plyswap::check
