// The fast first pass of checking a binary file: most files repeat one
// record shape through each element (every face a triangle), so the body is
// checked in pieces on two cores at once, each piece read at its own offset
// on the guess that every record of an element is as long as its first.
// A piece passes when its list counts are those of the first record; the
// values it holds worth a finding (coordinates that are no numbers, indices
// outside the vertices) are then counted record by record as the walk
// counts them. The pass ends at the first piece that does not pass (or
// that the file does not hold whole): from there the record-by-record walk
// goes on, so what is reported is exactly what that walk alone would report.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "check/figures.h"
#include "check/inspections.h"
#include "platform/byte_stream.h"
#include "ply/record_layout.h"

namespace plyswap::check {

// Where the walk goes on: the first record not known to be sound.
struct WalkFrom {
    std::size_t element = 0;  // the layout's element count when every record passed
    std::int64_t record = 0;
    std::uint64_t offset = 0;
};

struct UniformCheckOptions {
    std::size_t piece_bytes = std::size_t{256} << 10;
    unsigned threads = 2;
    // The piece checked at each turn (turns counted from 0 over all the
    // threads), a permutation of the pieces; none for the turn itself. A
    // test's seam: later pieces checked before earlier ones, as two threads
    // may check them, in an order that does not hang on timing.
    std::function<std::uint64_t(std::uint64_t turn)> piece_at;
    // A test's seam: called once, on whichever thread read it, after the
    // first piece is read, where the test may change the file as another
    // process could.
    std::function<void()> after_first_piece = nullptr;
};

// Nothing when the input cannot be read at offsets. `body` is the body's
// first byte in the input. What the pieces that passed hold worth a finding
// is added to `inspections`, and with `figures` their figures to those.
std::optional<WalkFrom> check_uniform_records(const ply::RecordLayout& layout, bool big_endian,
                                              std::uint64_t body, platform::InputStream& input,
                                              Inspections& inspections,
                                              const UniformCheckOptions& options,
                                              Figures* figures = nullptr);

}  // namespace plyswap::check
