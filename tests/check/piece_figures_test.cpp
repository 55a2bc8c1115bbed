// The figures of pieces finished in any order are added in the order of the
// pieces, none past the first that failed; a thread ahead of the slots
// waits until the pieces before it are in, or until a failure before it
// tells it there is nothing to do.
#include "check/piece_figures.h"

#include <gtest/gtest.h>

#include <thread>

namespace plyswap::testing {
namespace {

// One element of one float property.
ply::RecordLayout one_float() {
    ply::RecordLayout layout;
    ply::ElementLayout element;
    element.records = 100;
    element.property_count = 1;
    element.field_count = 1;
    layout.elements.push_back(element);
    ply::PropertyLayout property;
    property.size = 4;
    layout.properties.push_back(property);
    ply::FieldLayout field;
    field.value_type = ply::ValueType::float32;
    layout.fields.push_back(field);
    layout.fields_complete = true;
    return layout;
}

class Pieces {
public:
    Pieces(std::size_t slots, std::uint64_t first_failed)
        : figures_(layout_), first_failed_(first_failed), pieces_(figures_, slots, first_failed_) {
        shape_.fields = 1;
    }

    // A piece of one record holding `value`; false when it was not to be done.
    bool finish(std::uint64_t piece, double value) {
        if (!pieces_.wait_for(piece)) {
            return false;
        }
        PieceFigures& pieces = pieces_;
        check::PieceFigures::Slot& slot = pieces.slot(piece);
        slot.element = 0;
        slot.shape = &shape_;
        slot.records = {};
        slot.records.note(1, 4);
        slot.fields.assign(1, {});
        slot.fields[0].note_finite(value);
        pieces.filled(piece);
        return true;
    }
    void fail_at(std::uint64_t piece) {
        first_failed_ = piece;
        pieces_.wake();
    }
    bool wait_for(std::uint64_t piece) { return pieces_.wait_for(piece); }
    const check::Figures& figures() const { return figures_; }
    check::ElementFigures element(std::size_t e) const { return figures_.element(layout_, e); }

private:
    using PieceFigures = check::PieceFigures;
    ply::RecordLayout layout_ = one_float();
    check::Figures figures_;
    check::FigureShape shape_;
    std::atomic<std::uint64_t> first_failed_;
    PieceFigures pieces_;
};

TEST(PieceFigures, AddedInTheOrderOfThePiecesNoneAfterOneThatFailed) {
    Pieces pieces(4, 100);
    EXPECT_TRUE(pieces.finish(2, 20));
    EXPECT_TRUE(pieces.finish(1, 10));
    // Piece 0 is not in: nothing after it is added yet.
    EXPECT_EQ(pieces.element(0).records, 0);
    EXPECT_EQ(pieces.figures().field(0).values, 0u);
    EXPECT_TRUE(pieces.finish(0, 5));
    EXPECT_EQ(pieces.element(0).records, 3);
    EXPECT_EQ(pieces.figures().field(0).smallest, 5);
    EXPECT_EQ(pieces.figures().field(0).largest, 20);
    // Piece 4 failed: piece 5 is not to be done, piece 3 is added.
    pieces.fail_at(4);
    EXPECT_FALSE(pieces.finish(5, 50));
    EXPECT_TRUE(pieces.finish(3, 30));
    EXPECT_EQ(pieces.element(0).records, 4);
    EXPECT_EQ(pieces.figures().field(0).largest, 30);
    EXPECT_EQ(pieces.figures().field(0).sum, 65);
}

TEST(PieceFigures, AThreadAheadOfTheSlotsWaitsForThePiecesBefore) {
    // Two slots: piece 2 may start once piece 0 is in.
    Pieces pieces(2, 100);
    bool started = false;
    std::thread ahead([&] { started = pieces.finish(2, 7); });
    EXPECT_TRUE(pieces.finish(1, 1));
    EXPECT_TRUE(pieces.finish(0, 0));
    ahead.join();
    EXPECT_TRUE(started);
    EXPECT_EQ(pieces.element(0).records, 3);
    EXPECT_EQ(pieces.figures().field(0).largest, 7);
}

TEST(PieceFigures, AFailureBeforeAWaitingPieceReleasesItWithNothingToDo) {
    Pieces pieces(2, 100);
    bool to_do = true;
    std::thread ahead([&] { to_do = pieces.wait_for(5); });
    pieces.fail_at(3);
    ahead.join();
    EXPECT_FALSE(to_do);
}

}  // namespace
}  // namespace plyswap::testing
