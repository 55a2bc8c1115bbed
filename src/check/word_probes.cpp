#include "check/word_probes.h"

#include <algorithm>

#include "check/word_pairs.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace plyswap::check {

#if defined(__x86_64__)

namespace {

// How many records have `bytes` to read from their first value on.
std::int64_t loadable(std::size_t reach, std::int64_t count, std::size_t stride,
                      std::size_t bytes) {
    if (reach < bytes) {
        return 0;
    }
    return std::min<std::int64_t>(count, static_cast<std::int64_t>((reach - bytes) / stride) + 1);
}

__m128i lane_mask(unsigned lanes) {
    const int all = -1;
    return _mm_set_epi32(lanes > 3 ? all : 0, lanes > 2 ? all : 0, lanes > 1 ? all : 0, all);
}

// The lanes of a record found off, as bits, kept with its record.
void mark(__m128i off, std::int64_t record, std::vector<ProbeMark>& marks) {
    const int lanes = _mm_movemask_ps(_mm_castsi128_ps(off));
    if (lanes != 0) [[unlikely]] {
        marks.push_back({record, static_cast<unsigned>(lanes)});
    }
}

// Whether the loops take two records a load.
bool in_pairs(const WordProbe& probe) {
    return probe.in_pairs && pairs::available();
}

// A float is not finite when all its exponent bits are set; the mask is
// taken in the file's byte order, so no value needs reversing.
template <bool Marking>
ProbeResult finite_floats(const WordProbe& probe, const std::uint8_t* at, std::int64_t records,
                          std::size_t stride, std::vector<ProbeMark>* marks) {
    const std::uint32_t exponent = probe.reverse ? 0x0000807fu : 0x7f800000u;
    const __m128i mask = _mm_set1_epi32(static_cast<int>(exponent));
    const __m128i lanes = lane_mask(probe.lanes);
    __m128i off = _mm_setzero_si128();
    std::int64_t r = 0;
    if (in_pairs(probe)) {
        r = pairs::exponents_set<Marking>(mask, lanes, at, records, stride, off, marks);
        at += static_cast<std::size_t>(r) * stride;
    }
    for (; r < records; ++r, at += stride) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i here = _mm_cmpeq_epi32(_mm_and_si128(words, mask), mask);
        if constexpr (Marking) {
            mark(_mm_and_si128(here, lanes), r, *marks);
        }
        off = _mm_or_si128(off, here);
    }
    return {records, _mm_movemask_epi8(_mm_and_si128(off, lanes)) == 0};
}

// The same for 8-byte floats, two to a load: of each, only the 4 bytes
// that hold the exponent are compared (the high half, or in the other byte
// order the low one).
template <bool Marking>
ProbeResult finite_doubles(const WordProbe& probe, const std::uint8_t* at, std::int64_t records,
                           std::size_t stride, std::vector<ProbeMark>* marks) {
    const std::uint32_t exponent = probe.reverse ? 0x0000f07fu : 0x7ff00000u;
    const int half = probe.reverse ? 0 : 1;  // the 4-byte lane of the exponent in each value
    // The 4-byte lanes holding the exponents of values 0 and 1, and of 2 and 3.
    const auto lane = [&](unsigned value, int part) {
        return value < probe.lanes && part == half ? -1 : 0;
    };
    const __m128i lanes_a = _mm_set_epi32(lane(1, 1), lane(1, 0), lane(0, 1), lane(0, 0));
    const __m128i lanes_b = _mm_set_epi32(lane(3, 1), lane(3, 0), lane(2, 1), lane(2, 0));
    const __m128i mask = _mm_set1_epi32(static_cast<int>(exponent));
    const bool two = probe.lanes > 2;
    __m128i off = _mm_setzero_si128();
    std::int64_t r = 0;
    if (in_pairs(probe)) {
        r = two ? pairs::exponents_set_whole<Marking>(mask, lanes_a, lanes_b, at, records, stride,
                                                      off, marks)
                : pairs::exponents_set<Marking>(mask, lanes_a, at, records, stride, off, marks);
        at += static_cast<std::size_t>(r) * stride;
    }
    for (; r < records; ++r, at += stride) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i here = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(a, mask), mask), lanes_a);
        if (two) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
            here = _mm_or_si128(
                here, _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(b, mask), mask), lanes_b));
        }
        if constexpr (Marking) {
            mark(here, r, *marks);
        }
        off = _mm_or_si128(off, here);
    }
    return {records, _mm_movemask_epi8(off) == 0};
}

// The values an index may take are below the probe's limit, and below 2^31
// for a signed type, whose negative values come out as past 2^31.
std::uint64_t index_limit(const WordProbe& probe) {
    return std::min<std::uint64_t>(
        probe.limit, probe.is_signed ? std::uint64_t{1} << 31 : std::uint64_t{1} << 32);
}

// Indices are compared unsigned through the signed comparison, both sides
// with the top bit flipped.
__m128i top_bit() {
    return _mm_set1_epi32(static_cast<int>(0x80000000u));
}

// The highest index allowed (limit - 1, limit above 0) in every lane.
__m128i highest_index(std::uint64_t limit) {
    return _mm_xor_si128(_mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(limit - 1))),
                         top_bit());
}

template <bool Reverse, bool Marking>
__attribute__((target("ssse3"))) ProbeResult indices_below(const WordProbe& probe,
                                                           const std::uint8_t* at,
                                                           std::int64_t records, std::size_t stride,
                                                           std::vector<ProbeMark>* marks) {
    const std::uint64_t limit = index_limit(probe);
    if (limit == 0) {
        for (std::int64_t r = 0; Marking && r < records; ++r) {
            marks->push_back({r, (1u << probe.lanes) - 1});
        }
        return {records, records == 0};
    }
    const __m128i top = top_bit();
    const __m128i highest = highest_index(limit);
    const __m128i swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    const __m128i lanes = lane_mask(probe.lanes);
    __m128i off = _mm_setzero_si128();
    std::int64_t r = 0;
    if (in_pairs(probe)) {
        __m128i unused = _mm_setzero_si128();
        r = pairs::indices_above<Reverse, false, Marking>(highest, swap, unused, unused, lanes, at,
                                                          records, stride, off, unused, marks);
        at += static_cast<std::size_t>(r) * stride;
    }
    for (; r < records; ++r, at += stride) {
        __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if constexpr (Reverse) {
            words = _mm_shuffle_epi8(words, swap);
        }
        const __m128i here = _mm_cmpgt_epi32(_mm_xor_si128(words, top), highest);
        if constexpr (Marking) {
            mark(_mm_and_si128(here, lanes), r, *marks);
        }
        off = _mm_or_si128(off, here);
    }
    return {records, _mm_movemask_epi8(_mm_and_si128(off, lanes)) == 0};
}

// Indices with their list's count just before them: each record's 16 bytes
// from the count on hold the count and up to three indices. A 1-byte
// count's indices are moved into lanes (and into the machine's byte order)
// by one shuffle; after a 4-byte count they lie in lanes 1 to 3, and the
// marks name them from lane 0 as the other loops do.
template <bool Reverse, bool Marking>
__attribute__((target("ssse3"))) ProbeResult counted_indices_below(const WordProbe& probe,
                                                                   const std::uint8_t* count_at,
                                                                   std::int64_t records,
                                                                   std::size_t stride,
                                                                   std::vector<ProbeMark>* marks) {
    const __m128i top = top_bit();
    const __m128i highest = highest_index(index_limit(probe));
    const bool word_count = probe.count_size == 4;
    const __m128i into_lanes =
        word_count ? (Reverse ? _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3)
                              : _mm_set_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0))
        : Reverse  ? _mm_set_epi8(-1, -1, -1, -1, 9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4)
                   : _mm_set_epi8(-1, -1, -1, -1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i count = _mm_set_epi32(0, 0, 0, static_cast<int>(probe.count_bytes));
    const __m128i first_byte = _mm_set_epi32(0, 0, 0, word_count ? -1 : 0xff);
    const __m128i lanes =
        word_count ? _mm_slli_si128(lane_mask(probe.lanes), 4) : lane_mask(probe.lanes);
    const std::size_t marked_before = Marking ? marks->size() : 0;
    __m128i off = _mm_setzero_si128();
    __m128i differ = _mm_setzero_si128();
    std::int64_t r = 0;
    if (in_pairs(probe)) {
        r = pairs::indices_above<true, true, Marking>(highest, into_lanes, count, first_byte, lanes,
                                                      count_at, records, stride, off, differ,
                                                      marks);
        count_at += static_cast<std::size_t>(r) * stride;
    }
    for (; r < records; ++r, count_at += stride) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(count_at));
        differ = _mm_or_si128(differ, _mm_and_si128(_mm_xor_si128(bytes, count), first_byte));
        const __m128i words = _mm_shuffle_epi8(bytes, into_lanes);
        const __m128i here = _mm_cmpgt_epi32(_mm_xor_si128(words, top), highest);
        if constexpr (Marking) {
            mark(_mm_and_si128(here, lanes), r, *marks);
        }
        off = _mm_or_si128(off, here);
    }
    if (Marking && word_count) {
        for (std::size_t m = marked_before; m < marks->size(); ++m) {
            (*marks)[m].lanes >>= 1;
        }
    }
    const bool counts_differ =
        _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xffff;
    return {records, _mm_movemask_epi8(_mm_and_si128(off, lanes)) == 0 && !counts_differ,
            counts_differ};
}

bool has_ssse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

}  // namespace

namespace {

template <bool Marking>
ProbeResult probe(const WordProbe& probe, const std::uint8_t* at, std::size_t reach,
                  std::int64_t count, std::size_t stride, std::vector<ProbeMark>* marks) {
    const bool doubles = probe.test == WordProbe::Test::finite_double;
    const std::int64_t records =
        loadable(reach, count, stride, doubles && probe.lanes > 2 ? 32 : 16);
    if (records == 0 || probe.lanes == 0 || probe.lanes > 4) {
        return {0, true};
    }
    if (probe.test == WordProbe::Test::finite_float) {
        return finite_floats<Marking>(probe, at, records, stride, marks);
    }
    if (doubles) {
        return finite_doubles<Marking>(probe, at, records, stride, marks);
    }
    if (!has_ssse3()) {
        return {0, true};
    }
    if ((probe.count_size == 1 || probe.count_size == 4) && probe.lanes <= 3 && probe.limit > 0) {
        // 16 bytes from the count: fewer past the first index.
        const std::size_t before = probe.count_size;
        const std::int64_t counted = loadable(reach + before, count, stride, 16);
        if (counted == 0) {
            return {0, true};
        }
        return probe.reverse ? counted_indices_below<true, Marking>(probe, at - before, counted,
                                                                    stride, marks)
                             : counted_indices_below<false, Marking>(probe, at - before, counted,
                                                                     stride, marks);
    }
    return probe.reverse ? indices_below<true, Marking>(probe, at, records, stride, marks)
                         : indices_below<false, Marking>(probe, at, records, stride, marks);
}

}  // namespace

ProbeResult probe_words(const WordProbe& words, const std::uint8_t* at, std::size_t reach,
                        std::int64_t count, std::size_t stride) {
    return probe<false>(words, at, reach, count, stride, nullptr);
}

ProbeResult mark_words(const WordProbe& words, const std::uint8_t* at, std::size_t reach,
                       std::int64_t count, std::size_t stride, std::vector<ProbeMark>& marks) {
    return probe<true>(words, at, reach, count, stride, &marks);
}

#else

ProbeResult probe_words(const WordProbe&, const std::uint8_t*, std::size_t, std::int64_t,
                        std::size_t) {
    return {0, true};
}

ProbeResult mark_words(const WordProbe&, const std::uint8_t*, std::size_t, std::int64_t,
                       std::size_t, std::vector<ProbeMark>&) {
    return {0, true};
}

#endif

}  // namespace plyswap::check
