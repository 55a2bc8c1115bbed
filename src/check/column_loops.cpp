/*
 * Tests one column of a piece of records per call and answers only whether every value in it
 * passes. `column_passes` moves to the column's first value and picks a loop by the column's kind
 * and width: equality for list counts, an exponent test for reals, an upper bound for indices. The
 * loops tell neither which record failed nor why, so a caller that wants the place has to look at
 * the records again. Nothing is kept between calls.
 */
#include "check/column_loops.h"

#include "codec/word_bytes.h"

namespace plyswap::check {

namespace {

// Each loop below looks at one column of `count` records `stride` bytes
// apart and only gathers whether any is off, so that it runs without a branch.

template <typename Bits>
bool counts_are(const std::uint8_t* at, std::int64_t count, std::size_t stride, Bits expected) {
    // A bit once set in `differ` stays set, so one odd count is enough to fail. With 3 expected,
    // the counts 3, 3, 4 give 0, 0, 7 and the result is false. The words are compared as they lie
    // in the file, so `expected` must be in that byte order too.
    Bits differ = 0;
    for (std::int64_t r = 0; r < count; ++r, at += stride) {
        differ |= static_cast<Bits>(codec::word_at<Bits>(at) ^ expected);
    }
    return differ == 0;
}

// A float is finite unless its exponent bits are all set; `exponent` is the
// mask of those bits as they lie in the file's byte order.
template <typename Bits>
bool all_finite(const std::uint8_t* at, std::int64_t count, std::size_t stride, Bits exponent) {
    bool any = false;
    for (std::int64_t r = 0; r < count; ++r, at += stride) {
        any |= (codec::word_at<Bits>(at) & exponent) == exponent;
    }
    return !any;
}

// Order matters to this comparison, so unlike the other two loops it must bring each value into
// the machine's byte order first. A limit of 0 fails any record, while no records at all pass.
template <typename T, bool Reverse>
bool all_below(const std::uint8_t* at, std::int64_t count, std::size_t stride,
               std::uint64_t limit) {
    bool any = false;
    for (std::int64_t r = 0; r < count; ++r, at += stride) {
        T value = codec::word_at<T>(at);
        if constexpr (Reverse) {
            value = codec::swapped(value);
        }
        // A negative index becomes a number past any limit.
        any |= static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) >= limit;
    }
    return !any;
}

template <bool Reverse>
bool indices_below(const Column& column, const std::uint8_t* at, std::int64_t count,
                   std::size_t stride, std::uint64_t limit) {
    switch (column.type) {
        case ply::ValueType::int8:
            return all_below<std::int8_t, Reverse>(at, count, stride, limit);
        case ply::ValueType::uint8:
            return all_below<std::uint8_t, Reverse>(at, count, stride, limit);
        case ply::ValueType::int16:
            return all_below<std::int16_t, Reverse>(at, count, stride, limit);
        case ply::ValueType::uint16:
            return all_below<std::uint16_t, Reverse>(at, count, stride, limit);
        case ply::ValueType::int32:
            return all_below<std::int32_t, Reverse>(at, count, stride, limit);
        case ply::ValueType::uint32:
            return all_below<std::uint32_t, Reverse>(at, count, stride, limit);
        // A real cannot serve as an index, so such a column fails whatever its values.
        case ply::ValueType::float32:
        case ply::ValueType::float64:
            break;
    }
    return false;
}

}  // namespace

bool column_passes(const Column& column, const std::uint8_t* records, std::int64_t count,
                   std::size_t stride, bool reverse, std::uint64_t vertices) {
    const std::uint8_t* at = records + column.offset;
    switch (column.kind) {
        case Column::Kind::count:
            // Any size other than 1 or 2 is read as four bytes.
            return column.size == 1
                       ? counts_are<std::uint8_t>(at, count, stride,
                                                  static_cast<std::uint8_t>(column.expected))
                   : column.size == 2
                       ? counts_are<std::uint16_t>(at, count, stride,
                                                   static_cast<std::uint16_t>(column.expected))
                       : counts_are<std::uint32_t>(at, count, stride, column.expected);
        case Column::Kind::coordinate:
            if (column.type == ply::ValueType::float32) {
                const std::uint32_t mask = 0x7f800000u;
                // Swapping the mask once spares a swap for each value, since masking and testing
                // for equality work alike in both byte orders. Swapped, 0x7f800000 becomes
                // 0x0000807f.
                return all_finite<std::uint32_t>(at, count, stride,
                                                 reverse ? codec::swapped(mask) : mask);
            }
            {
                // Any coordinate that is not float32 is read as eight bytes, so only float64 may
                // come here.
                const std::uint64_t mask = 0x7ff0000000000000u;
                return all_finite<std::uint64_t>(at, count, stride,
                                                 reverse ? codec::swapped(mask) : mask);
            }
        case Column::Kind::index:
            return reverse ? indices_below<true>(column, at, count, stride, vertices)
                           : indices_below<false>(column, at, count, stride, vertices);
    }
    return false;
}

}  // namespace plyswap::check
