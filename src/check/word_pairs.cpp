/*
 * Tests runs of equally spaced records for exponents with all bits set or for indices out of
 * range, in 32-byte registers. Each entry template widens the caller's 16-byte constants, packs
 * them into a test object and hands it to over_records, which loads the words, asks the test what
 * is off and folds the answer back to 16 bytes. The tests keep no state; findings gather in the
 * caller's off, differ and marks. A caller asks available() first, then goes on from the returned
 * record count with its own loop.
 */
#include "check/word_pairs.h"

#include <algorithm>

#if defined(__x86_64__)

namespace plyswap::check::pairs {

namespace {

// Records taken at a time before looking whether any was off: a run with
// none is never gone over again, and most runs have none.
constexpr std::int64_t run_records = 16;

// Two records' 16 bytes, the first in the low half.
PLYSWAP_WIDE inline __m256i load_pair(const std::uint8_t* at, std::size_t stride) {
    // Unaligned loads, since a record may start at any byte. Each record needs 16 readable bytes
    // from its start, even where its values take fewer.
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + stride));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}

PLYSWAP_WIDE inline __m256i both_halves(__m128i value) {
    return _mm256_broadcastsi128_si256(value);
}

// Which of the two records a bit came from is lost here; only its place within the 16 bytes is
// kept.
PLYSWAP_WIDE inline __m128i folded(__m256i value) {
    return _mm_or_si128(_mm256_castsi256_si128(value), _mm256_extracti128_si256(value, 1));
}

// How a loop takes its records: two a register, each in one half, or one
// record of 32 bytes in the whole register.
enum class Take { pairs, whole };

template <Take How>
PLYSWAP_WIDE inline __m256i load(const std::uint8_t* at, std::size_t stride) {
    if constexpr (How == Take::pairs) {
        return load_pair(at, stride);
    } else {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
}

// Each record of the register with a lane off, kept with its lanes as bits.
template <Take How>
PLYSWAP_WIDE inline void mark(__m256i off, std::int64_t record, std::vector<ProbeMark>& marks) {
    // A lane off is all ones, so its top bit stands for the whole lane: bits 0 to 3 come from the
    // low half, 4 to 7 from the high one.
    const auto lanes = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(off)));
    if constexpr (How == Take::whole) {
        if (lanes != 0) {
            // Both halves belong to one record, so their bits are merged: 0b10000010 becomes
            // 0b0010 | 0b1000 = 0b1010. Values 0 and 2 thus share a bit, and a mark says only that
            // some value was off.
            marks.push_back({record, (lanes & 0xfu) | (lanes >> 4)});
        }
        return;
    }
    if ((lanes & 0xfu) != 0) {
        marks.push_back({record, lanes & 0xfu});
    }
    if ((lanes >> 4) != 0) {
        marks.push_back({record + 1, lanes >> 4});
    }
}

// Floats or doubles whose exponent bits are all set.
struct ExponentTest {
    __m256i mask;
    __m256i lanes;

    PLYSWAP_WIDE __m256i off(__m256i words) const {
        // With the mask 0x7f800000, 0xff800000 keeps all the mask's bits and is off, while
        // 0x7f7fffff keeps 0x7f000000 and passes. The lanes then drop words that match by chance,
        // such as bytes after the last value or the half of a double without its exponent.
        return _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(words, mask), mask), lanes);
    }
    PLYSWAP_WIDE __m256i other_count(__m256i) const { return _mm256_setzero_si256(); }
};

// Indices past the highest allowed, and the count byte before them.
template <bool Shuffle, bool Counted>
struct IndexTest {
    // Already has its top bit flipped, as the words get in off().
    __m256i highest;
    __m256i shuffle;
    __m256i count;
    // Covers the count's own bytes, one or four, so that the index bytes beside them do not show
    // as a difference.
    __m256i first_byte;
    __m256i lanes;

    PLYSWAP_WIDE __m256i off(__m256i words) const {
        const __m256i top = _mm256_set1_epi32(static_cast<int>(0x80000000u));
        if constexpr (Shuffle) {
            // This shuffle moves bytes only within each half, which is why one 16-byte pattern
            // serves both records.
            words = _mm256_shuffle_epi8(words, shuffle);
        }
        // The comparison is signed; flipping the top bits makes it order unsigned values. With 7
        // the highest allowed, 8 becomes 0x80000008, above 0x80000007, and 0xffffffff becomes
        // 0x7fffffff, above it too.
        return _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_xor_si256(words, top), highest), lanes);
    }
    PLYSWAP_WIDE __m256i other_count(__m256i words) const {
        if constexpr (Counted) {
            // Takes the words as loaded, before any shuffle, because count holds the bytes as they
            // lie in the file.
            return _mm256_and_si256(_mm256_xor_si256(words, count), first_byte);
        } else {
            return _mm256_setzero_si256();
        }
    }
};

// The records, a run at a time, what was off added up in registers with
// no call in the loop (a call there would have the compiler keep the sums
// in memory); a run with a lane off is gone over again to mark its records.
template <Take How, bool Marking, class Test>
PLYSWAP_WIDE std::int64_t over_records(const Test& test, const std::uint8_t* at,
                                       std::int64_t records, std::size_t stride, __m128i& off,
                                       __m128i& differ, std::vector<ProbeMark>* marks) {
    constexpr std::int64_t each = How == Take::pairs ? 2 : 1;
    __m256i found = _mm256_setzero_si256();
    __m256i other = _mm256_setzero_si256();
    std::int64_t r = 0;
    // At least one load fits whenever this holds, so each run moves r on. Of 37 records in pairs,
    // the runs end at 16, 32 and 36, and 36 is returned.
    while (r + each <= records) {
        const std::int64_t run_first = r;
        const std::uint8_t* run_at = at;
        const std::int64_t run_end = std::min(records, r + run_records);
        __m256i run_off = _mm256_setzero_si256();
        for (; r + each <= run_end; r += each, at += each * stride) {
            const __m256i words = load<How>(at, stride);
            run_off = _mm256_or_si256(run_off, test.off(words));
            other = _mm256_or_si256(other, test.other_count(words));
        }
        if constexpr (Marking) {
            // testz gives 1 when no bit is set, so 0 means some lane in the run was off. Runs are
            // gone over in order, which keeps the marks in record order. Only this branch touches
            // marks, which may be null without Marking.
            if (_mm256_testz_si256(run_off, run_off) == 0) [[unlikely]] {
                for (std::int64_t k = run_first; k < r; k += each, run_at += each * stride) {
                    mark<How>(test.off(load<How>(run_at, stride)), k, *marks);
                }
            }
        }
        found = _mm256_or_si256(found, run_off);
    }
    // ORed in, not assigned, so what the caller had found before stays.
    off = _mm_or_si128(off, folded(found));
    differ = _mm_or_si128(differ, folded(other));
    return r;
}

}  // namespace

bool available() {
    // Asked of the processor once; later calls read the kept answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

template <bool Marking>
PLYSWAP_WIDE std::int64_t exponents_set(__m128i mask, __m128i lanes, const std::uint8_t* at,
                                        std::int64_t records, std::size_t stride, __m128i& off,
                                        std::vector<ProbeMark>* marks) {
    const ExponentTest test{both_halves(mask), both_halves(lanes)};
    // Stays zero, as the exponent test reports no count differences.
    __m128i unused = _mm_setzero_si128();
    return over_records<Take::pairs, Marking>(test, at, records, stride, off, unused, marks);
}

template <bool Marking>
PLYSWAP_WIDE std::int64_t exponents_set_whole(__m128i mask, __m128i lanes_first,
                                              __m128i lanes_second, const std::uint8_t* at,
                                              std::int64_t records, std::size_t stride,
                                              __m128i& off, std::vector<ProbeMark>* marks) {
    // _mm256_set_m128i takes the high half first, so the record's second 16 bytes are named before
    // its first.
    const ExponentTest test{both_halves(mask), _mm256_set_m128i(lanes_second, lanes_first)};
    __m128i unused = _mm_setzero_si128();
    return over_records<Take::whole, Marking>(test, at, records, stride, off, unused, marks);
}

template <bool Shuffle, bool Counted, bool Marking>
PLYSWAP_WIDE std::int64_t indices_above(__m128i highest, __m128i shuffle, __m128i count,
                                        __m128i first_byte, __m128i lanes, const std::uint8_t* at,
                                        std::int64_t records, std::size_t stride, __m128i& off,
                                        __m128i& differ, std::vector<ProbeMark>* marks) {
    // The order must follow IndexTest's fields: all five have one type, so a swap would still
    // compile.
    const IndexTest<Shuffle, Counted> test{both_halves(highest), both_halves(shuffle),
                                           both_halves(count), both_halves(first_byte),
                                           both_halves(lanes)};
    return over_records<Take::pairs, Marking>(test, at, records, stride, off, differ, marks);
}

// The template bodies are in this source file, so other files can link only to the forms
// instantiated here and below.
template PLYSWAP_WIDE std::int64_t exponents_set<false>(__m128i, __m128i, const std::uint8_t*,
                                                        std::int64_t, std::size_t, __m128i&,
                                                        std::vector<ProbeMark>*);
template PLYSWAP_WIDE std::int64_t exponents_set<true>(__m128i, __m128i, const std::uint8_t*,
                                                       std::int64_t, std::size_t, __m128i&,
                                                       std::vector<ProbeMark>*);

template PLYSWAP_WIDE std::int64_t exponents_set_whole<false>(__m128i, __m128i, __m128i,
                                                              const std::uint8_t*, std::int64_t,
                                                              std::size_t, __m128i&,
                                                              std::vector<ProbeMark>*);
template PLYSWAP_WIDE std::int64_t exponents_set_whole<true>(__m128i, __m128i, __m128i,
                                                             const std::uint8_t*, std::int64_t,
                                                             std::size_t, __m128i&,
                                                             std::vector<ProbeMark>*);

#define PLYSWAP_INDICES_ABOVE(shuffle, counted, marking)                                \
    template PLYSWAP_WIDE std::int64_t indices_above<shuffle, counted, marking>(        \
        __m128i, __m128i, __m128i, __m128i, __m128i, const std::uint8_t*, std::int64_t, \
        std::size_t, __m128i&, __m128i&, std::vector<ProbeMark>*);
// A count is tested only together with a shuffle, so there is no form with false, true; a call for
// one would not link.
PLYSWAP_INDICES_ABOVE(false, false, false)
PLYSWAP_INDICES_ABOVE(false, false, true)
PLYSWAP_INDICES_ABOVE(true, false, false)
PLYSWAP_INDICES_ABOVE(true, false, true)
PLYSWAP_INDICES_ABOVE(true, true, false)
PLYSWAP_INDICES_ABOVE(true, true, true)
#undef PLYSWAP_INDICES_ABOVE

}  // namespace plyswap::check::pairs

#endif
