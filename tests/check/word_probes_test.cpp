// The checker's vector loops on records laid out by hand: which records
// and lanes they name for a NaN, an infinity or an index outside, in both
// byte orders; a lane outside the run is not looked at; a list count other
// than the one expected is told apart from the findings; and only records
// with 16 bytes to load are tested; the same whether records are taken
// two at a time or one by one.
#include "check/word_probes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace plyswap::check {
namespace {

constexpr std::size_t records = 12;

// `records` records of `stride` bytes, each value of `size` bytes at
// `offset` + size * lane set to `fill` unless a change says otherwise.
class Records {
public:
    Records(std::size_t stride, std::size_t offset, std::size_t size, bool big)
        : bytes_(records * stride + 16), stride_(stride), offset_(offset), size_(size), big_(big) {}

    void set(std::size_t record, unsigned lane, std::uint64_t bits) {
        std::uint8_t* at = bytes_.data() + record * stride_ + offset_ + lane * size_;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::size_t shift = 8 * (big_ ? size_ - 1 - i : i);
            at[i] = static_cast<std::uint8_t>(bits >> shift);
        }
    }
    // A list count of `size` bytes at the record's start, in the file's order.
    void set_count(std::size_t record, std::size_t size, std::uint32_t value) {
        std::uint8_t* at = bytes_.data() + record * stride_;
        for (std::size_t i = 0; i < size; ++i) {
            at[i] = static_cast<std::uint8_t>(value >> (8 * (big_ ? size - 1 - i : i)));
        }
    }
    const std::uint8_t* first() const { return bytes_.data() + offset_; }
    // Only the records, not the room after them.
    std::size_t reach() const { return records * stride_ - offset_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t stride_, offset_, size_;
    bool big_;
};

struct Change {
    std::size_t record;
    unsigned lane;
    std::uint64_t bits;
};

struct Case {
    const char* name;
    WordProbe::Test test;
    std::size_t stride, offset, size;
    std::uint64_t fill;
    std::vector<Change> changes;
    std::vector<ProbeMark> marks;
    unsigned count_size = 0;               // a count of 3 of these bytes just before the values
    std::size_t other_count_at = records;  // a record whose count is 4
    unsigned lanes = 3;
};

const std::uint64_t nan32 = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
const std::uint64_t inf32 = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity());
const std::uint64_t one32 = std::bit_cast<std::uint32_t>(1.0f);
const std::uint64_t minus_inf64 =
    std::bit_cast<std::uint64_t>(-std::numeric_limits<double>::infinity());
const std::uint64_t one64 = std::bit_cast<std::uint64_t>(1.0);

std::vector<Case> cases() {
    using T = WordProbe::Test;
    return {
        {"finite floats", T::finite_float, 19, 0, 4, one32, {}, {}},
        {"a NaN y and an infinite z",
         T::finite_float,
         19,
         0,
         4,
         one32,
         {{5, 1, nan32}, {9, 2, inf32}},
         {{5, 0b010}, {9, 0b100}}},
        {"a NaN past the run's three lanes", T::finite_float, 19, 0, 4, one32, {{5, 3, nan32}}, {}},
        {"a minus infinite double z",
         T::finite_double,
         39,
         0,
         8,
         one64,
         {{2, 2, minus_inf64}},
         {{2, 0b1}}},
        {"indices below ten", T::index_below, 13, 1, 4, 9, {}, {}, 1},
        {"an index of ten, and of minus one",
         T::index_below,
         13,
         1,
         4,
         9,
         {{6, 2, 10}, {4, 0, 0xffffffffu}},
         {{4, 0b001}, {6, 0b100}},
         1},
        {"the same without the count",
         T::index_below,
         13,
         1,
         4,
         9,
         {{6, 2, 10}, {4, 0, 0xffffffffu}},
         {{4, 0b001}, {6, 0b100}}},
        {"a face of four", T::index_below, 13, 1, 4, 9, {}, {}, 1, 7},
        // Loops that take records in pairs: both of a pair, the second of
        // one, and an odd last record left to the one-record loop.
        {"NaNs in both of a pair, four lanes",
         T::finite_float,
         16,
         0,
         4,
         one32,
         {{4, 3, nan32}, {5, 0, inf32}},
         {{4, 0b1000}, {5, 0b0001}},
         0,
         records,
         4},
        {"a NaN in the second of a pair and in the odd last record",
         T::finite_float,
         12,
         0,
         4,
         one32,
         {{3, 0, nan32}, {10, 2, nan32}},
         {{3, 0b001}, {10, 0b100}}},
        {"an infinite second double of two",
         T::finite_double,
         16,
         0,
         8,
         one64,
         {{7, 1, minus_inf64}},
         {{7, 0b1}},
         0,
         records,
         2},
        {"indices of ten in a pair and in the odd last record",
         T::index_below,
         13,
         1,
         4,
         9,
         {{2, 0, 10}, {3, 2, 10}, {10, 1, 10}},
         {{2, 0b001}, {3, 0b100}, {10, 0b010}},
         1},
        // After a count of four bytes the indices lie one lane on.
        {"indices of ten and minus one after a 4-byte count",
         T::index_below,
         16,
         4,
         4,
         9,
         {{2, 0, 10}, {3, 2, 0xffffffffu}, {10, 1, 10}},
         {{2, 0b001}, {3, 0b100}, {10, 0b010}},
         4},
        {"a face of four after a 4-byte count", T::index_below, 16, 4, 4, 9, {}, {}, 4, 9},
    };
}

TEST(WordProbes, NameTheRecordsAndLanesThatFail) {
    for (const bool in_pairs : {true, false})
        for (const bool big : {false, true}) {
            for (const Case& c : cases()) {
                SCOPED_TRACE(std::string(c.name) + (big ? ", big" : ", little") +
                             (in_pairs ? ", in pairs" : ", one by one"));
                Records laid(c.stride, c.offset, c.size, big);
                for (std::size_t r = 0; r < records; ++r) {
                    for (unsigned lane = 0; lane < 4; ++lane) {
                        if (c.offset + (lane + 1) * c.size <= c.stride) {
                            laid.set(r, lane, c.fill);
                        }
                    }
                    if (c.count_size > 0) {
                        laid.set_count(r, c.count_size, r == c.other_count_at ? 4 : 3);
                    }
                }
                for (const Change& change : c.changes) {
                    laid.set(change.record, change.lane, change.bits);
                }
                // A count of 3 as its bytes lie, read as a little-endian word.
                const std::uint32_t count_bytes = c.count_size == 0          ? 0u
                                                  : big && c.count_size == 4 ? 0x03000000u
                                                                             : 3u;
                const WordProbe probe{
                    c.test,      c.lanes, big != (std::endian::native == std::endian::big),
                    true,        10,      c.count_size,
                    count_bytes, in_pairs};
                std::vector<ProbeMark> marks;
                const ProbeResult result =
                    mark_words(probe, laid.first(), laid.reach(), records, c.stride, marks);
                // Every record but those too near the end to load 16 bytes.
                const auto loadable = static_cast<std::int64_t>(
                    (laid.reach() + c.count_size - (c.size == 8 && c.lanes > 2 ? 32 : 16)) /
                        c.stride +
                    1);
                EXPECT_EQ(result.records, loadable);
                EXPECT_EQ(result.counts_differ, c.other_count_at < records);
                EXPECT_EQ(result.passed, c.marks.empty() && c.other_count_at == records);
                ASSERT_EQ(marks.size(), c.marks.size());
                for (std::size_t m = 0; m < marks.size(); ++m) {
                    EXPECT_EQ(marks[m].record, c.marks[m].record);
                    if (c.test != WordProbe::Test::finite_double) {
                        EXPECT_EQ(marks[m].lanes, c.marks[m].lanes);
                    }
                }
                const ProbeResult quick =
                    probe_words(probe, laid.first(), laid.reach(), records, c.stride);
                EXPECT_EQ(quick.passed, result.passed);
                EXPECT_EQ(quick.records, result.records);
            }
        }
}

}  // namespace
}  // namespace plyswap::check
