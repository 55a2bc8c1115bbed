/*
 * Takes the figures of several neighbouring values of a record at once with SSE4.1 and adds them
 * to the element's fields. figure_run works out how many records leave room for a full load and
 * picks the byte order; run_lanes then picks the loop for the value type. The loops keep their
 * running figures in registers and leave the totals in one Lanes, which figure_run merges lane by
 * lane. has_figure_runs has to be asked first, since figure_run does not check the processor
 * itself. On other architectures the same two functions exist but take no record.
 */
#include "check/figure_runs.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "codec/word_bytes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace plyswap::check {

#if defined(__x86_64__)

namespace {

// Each lane's figures, as the loops leave them.
struct Lanes {
    // A lane without a finite value leaves +inf here and -inf in `high`, so that merging it by
    // std::min and std::max changes nothing.
    double low[4];
    double high[4];
    double sum[4];
    std::uint64_t off[4];       // NaN or infinite
    std::uint64_t infinite[4];  // of those, infinite
};

// How many records have `bytes` to read from their first value on.
std::int64_t loadable(std::size_t reach, std::int64_t count, std::size_t stride,
                      std::size_t bytes) {
    // A reach shorter than one load has to leave here, as the unsigned subtraction below would
    // wrap to a huge number.
    if (reach < bytes) {
        return 0;
    }
    // The last load may end right at the reach. With reach 100, 16 bytes a load and stride 24,
    // (100 - 16) / 24 + 1 = 4 records: the fourth load takes bytes 72 to 87, while a fifth would
    // need bytes up to 111. The stride must not be zero.
    return std::min<std::int64_t>(count, static_cast<std::int64_t>((reach - bytes) / stride) + 1);
}

// The bytes a run's load takes: four values, doubles two or four.
std::size_t load_bytes(const FigureRun& run) {
    // The width follows the type, not the lanes in use: 4 bytes for one-byte values, 8 for
    // two-byte and 16 for four-byte ones, even in a run of two lanes. Doubles take 16, or 32 from
    // three lanes on. The loops read these same widths, so a change to one side needs the other
    // changed too.
    const std::size_t size = ply::value_size(run.type);
    return size == 8 ? 8 * (run.lanes > 2 ? 4 : 2) : 4 * size;
}

// Each value's bytes reversed, for values of `size` bytes.
__attribute__((target("sse4.1"))) __m128i reversed(__m128i words, std::size_t size) {
    // _mm_set_epi8 lists the highest byte first, so each row reads from its end: in `two`, result
    // byte 0 comes from byte 1 and result byte 1 from byte 0.
    const __m128i two = _mm_set_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    const __m128i four = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    const __m128i eight = _mm_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
    return _mm_shuffle_epi8(words, size == 2 ? two : size == 4 ? four : eight);
}

template <bool Reverse>
__attribute__((target("sse4.1"))) __m128i load(const std::uint8_t* at, std::size_t size) {
    // Offset and stride may put a value at any address, hence the unaligned load.
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return Reverse ? reversed(words, size) : words;
}

// Each loop takes two records a step into two sets of running figures, so
// that each comparison and sum waits on the one two records back.

// A float whose exponent bits are all set is NaN or infinite: it takes
// part in no comparison or sum, and is only counted; infinite when its
// other bits but the sign are clear.
template <bool Reverse>
__attribute__((target("sse4.1"))) void floats(const std::uint8_t* at, std::int64_t records,
                                              std::size_t stride, Lanes& out) {
    // The tests treat the floats as integers. 0xff800000 (-inf) has every exponent bit set and,
    // without its sign, equals this mask, so it counts as both off and infinite. 0x7fc00000 has a
    // further bit set, so it counts as off only: a NaN.
    const __m128i exponent = _mm_set1_epi32(0x7f800000);
    const __m128i magnitude = _mm_set1_epi32(0x7fffffff);
    const __m128 up = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 down = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    __m128 low[2] = {up, up};
    __m128 high[2] = {down, down};
    // Four floats widen to two registers of doubles: lanes 0 and 1 are summed in sum_low, lanes 2
    // and 3 in sum_high.
    __m128d sum_low[2] = {_mm_setzero_pd(), _mm_setzero_pd()};
    __m128d sum_high[2] = {_mm_setzero_pd(), _mm_setzero_pd()};
    __m128i off[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    __m128i infinite[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    for (std::int64_t r = 0; r < records; r += 2, at += 2 * stride) {
        // The test on r + k is for an odd count: with 5 records the last step starts at r = 4 and
        // takes k = 0 only, so nothing is loaded for a sixth.
        for (int k = 0; k < 2 && r + k < records; ++k) {
            const __m128i words = load<Reverse>(at + static_cast<std::size_t>(k) * stride, 4);
            const __m128i special = _mm_cmpeq_epi32(_mm_and_si128(words, exponent), exponent);
            const __m128 value = _mm_castsi128_ps(words);
            const __m128 mask = _mm_castsi128_ps(special);
            // A special value is replaced by the one that cannot win, +inf for the minimum and
            // -inf for the maximum.
            low[k] = _mm_min_ps(low[k], _mm_blendv_ps(value, up, mask));
            high[k] = _mm_max_ps(high[k], _mm_blendv_ps(value, down, mask));
            // Special lanes become 0.0, since a single NaN added in would make the whole sum NaN.
            const __m128 kept = _mm_andnot_ps(mask, value);
            sum_low[k] = _mm_add_pd(sum_low[k], _mm_cvtps_pd(kept));
            sum_high[k] = _mm_add_pd(sum_high[k], _mm_cvtps_pd(_mm_movehl_ps(kept, kept)));
            // A comparison that holds sets all bits of its lane, which is -1 as an integer, so
            // subtracting it adds one to the count.
            off[k] = _mm_sub_epi32(off[k], special);
            infinite[k] = _mm_sub_epi32(infinite[k],
                                        _mm_cmpeq_epi32(_mm_and_si128(words, magnitude), exponent));
        }
    }
    alignas(16) float lows[4];
    alignas(16) float highs[4];
    alignas(16) double sums[4];
    alignas(16) std::uint32_t offs[4];
    alignas(16) std::uint32_t infinites[4];
    _mm_store_ps(lows, _mm_min_ps(low[0], low[1]));
    _mm_store_ps(highs, _mm_max_ps(high[0], high[1]));
    _mm_store_pd(sums, _mm_add_pd(sum_low[0], sum_low[1]));
    _mm_store_pd(sums + 2, _mm_add_pd(sum_high[0], sum_high[1]));
    _mm_store_si128(reinterpret_cast<__m128i*>(offs), _mm_add_epi32(off[0], off[1]));
    _mm_store_si128(reinterpret_cast<__m128i*>(infinites), _mm_add_epi32(infinite[0], infinite[1]));
    for (int lane = 0; lane < 4; ++lane) {
        out.low[lane] = lows[lane];
        out.high[lane] = highs[lane];
        out.sum[lane] = sums[lane];
        out.off[lane] = offs[lane];
        out.infinite[lane] = infinites[lane];
    }
}

// Doubles two to a load, and with more than two lanes two loads a record.
template <bool Reverse>
__attribute__((target("sse4.1"))) void doubles(const std::uint8_t* at, std::int64_t records,
                                               std::size_t stride, bool four, Lanes& out) {
    const __m128i exponent = _mm_set1_epi64x(0x7ff0000000000000);
    const __m128i magnitude = _mm_set1_epi64x(0x7fffffffffffffff);
    const __m128d up = _mm_set1_pd(std::numeric_limits<double>::infinity());
    const __m128d down = _mm_set1_pd(-std::numeric_limits<double>::infinity());
    // Here the two sets of figures are the halves of one record, lanes 0 and 1 and lanes 2 and 3,
    // and a step takes a single record. With one half the second set keeps its starting values,
    // which figure_run does not read, as the run then has no more than two lanes.
    const int halves = four ? 2 : 1;
    __m128d low[2] = {up, up};
    __m128d high[2] = {down, down};
    __m128d sum[2] = {_mm_setzero_pd(), _mm_setzero_pd()};
    __m128i off[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    __m128i infinite[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    for (std::int64_t r = 0; r < records; ++r, at += stride) {
        for (int h = 0; h < halves; ++h) {
            const __m128i words = load<Reverse>(at + 16 * h, 8);
            const __m128i special = _mm_cmpeq_epi64(_mm_and_si128(words, exponent), exponent);
            const __m128d value = _mm_castsi128_pd(words);
            const __m128d mask = _mm_castsi128_pd(special);
            low[h] = _mm_min_pd(low[h], _mm_blendv_pd(value, up, mask));
            high[h] = _mm_max_pd(high[h], _mm_blendv_pd(value, down, mask));
            sum[h] = _mm_add_pd(sum[h], _mm_andnot_pd(mask, value));
            off[h] = _mm_sub_epi64(off[h], special);
            infinite[h] = _mm_sub_epi64(infinite[h],
                                        _mm_cmpeq_epi64(_mm_and_si128(words, magnitude), exponent));
        }
    }
    alignas(16) std::uint64_t offs[4];
    alignas(16) std::uint64_t infinites[4];
    for (int h = 0; h < 2; ++h) {
        _mm_store_pd(out.low + 2 * h, low[h]);
        _mm_store_pd(out.high + 2 * h, high[h]);
        _mm_store_pd(out.sum + 2 * h, sum[h]);
        _mm_store_si128(reinterpret_cast<__m128i*>(offs + 2 * h), off[h]);
        _mm_store_si128(reinterpret_cast<__m128i*>(infinites + 2 * h), infinite[h]);
    }
    for (int lane = 0; lane < 4; ++lane) {
        out.off[lane] = offs[lane];
        out.infinite[lane] = infinites[lane];
    }
}

// Up to four integers of `T` widened to 32 bits: what a lane holds.
template <typename T, bool Reverse>
__attribute__((target("sse4.1"))) __m128i widened(const std::uint8_t* at) {
    if constexpr (sizeof(T) == 1) {
        // Single bytes have no order to reverse, so Reverse plays no part for them.
        const __m128i bytes = _mm_cvtsi32_si128(codec::word_at<std::int32_t>(at));
        return std::is_signed_v<T> ? _mm_cvtepi8_epi32(bytes) : _mm_cvtepu8_epi32(bytes);
    } else if constexpr (sizeof(T) == 2) {
        __m128i halves = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
        // The swap has to come before the widening, which copies the value's top bit upwards. The
        // bytes ff fe are -2 in big-endian order; widened unswapped they would give -257.
        if constexpr (Reverse) {
            halves = reversed(halves, 2);
        }
        return std::is_signed_v<T> ? _mm_cvtepi16_epi32(halves) : _mm_cvtepu16_epi32(halves);
    } else {
        return load<Reverse>(at, 4);
    }
}

// Integers of up to 32 bits, their sums in 64 bits each; all but uint32
// compared as signed 32-bit numbers once widened.
template <typename T, bool Reverse>
__attribute__((target("sse4.1"))) void integers(const std::uint8_t* at, std::int64_t records,
                                                std::size_t stride, Lanes& out) {
    // The narrower types fit a signed 32-bit lane once widened, 65535 included. A uint32 of
    // 3000000000 would compare there as -1294967296 and wrongly become the smallest.
    constexpr bool as_unsigned = std::is_same_v<T, std::uint32_t>;
    using Lane = std::conditional_t<as_unsigned, std::uint32_t, std::int32_t>;
    __m128i low[2];
    __m128i high[2];
    // For uint32 the cast turns the maximum into -1, whose bits are all set, and the unsigned
    // comparison reads them as 4294967295 again.
    low[0] = low[1] = _mm_set1_epi32(static_cast<int>(std::numeric_limits<Lane>::max()));
    high[0] = high[1] = _mm_set1_epi32(static_cast<int>(std::numeric_limits<Lane>::lowest()));
    __m128i sum_low[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    __m128i sum_high[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    for (std::int64_t r = 0; r < records; r += 2, at += 2 * stride) {
        for (int k = 0; k < 2 && r + k < records; ++k) {
            const __m128i words = widened<T, Reverse>(at + static_cast<std::size_t>(k) * stride);
            // The widening to 64 bits takes only the two lower lanes, so lanes 2 and 3 are shifted
            // down for a second one.
            const __m128i upper = _mm_srli_si128(words, 8);
            if constexpr (as_unsigned) {
                low[k] = _mm_min_epu32(low[k], words);
                high[k] = _mm_max_epu32(high[k], words);
                sum_low[k] = _mm_add_epi64(sum_low[k], _mm_cvtepu32_epi64(words));
                sum_high[k] = _mm_add_epi64(sum_high[k], _mm_cvtepu32_epi64(upper));
            } else {
                low[k] = _mm_min_epi32(low[k], words);
                high[k] = _mm_max_epi32(high[k], words);
                sum_low[k] = _mm_add_epi64(sum_low[k], _mm_cvtepi32_epi64(words));
                sum_high[k] = _mm_add_epi64(sum_high[k], _mm_cvtepi32_epi64(upper));
            }
        }
    }
    alignas(16) Lane lows[4];
    alignas(16) Lane highs[4];
    alignas(16) std::int64_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows),
                    as_unsigned ? _mm_min_epu32(low[0], low[1]) : _mm_min_epi32(low[0], low[1]));
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), as_unsigned
                                                           ? _mm_max_epu32(high[0], high[1])
                                                           : _mm_max_epi32(high[0], high[1]));
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_add_epi64(sum_low[0], sum_low[1]));
    _mm_store_si128(reinterpret_cast<__m128i*>(sums + 2), _mm_add_epi64(sum_high[0], sum_high[1]));
    for (int lane = 0; lane < 4; ++lane) {
        out.low[lane] = static_cast<double>(lows[lane]);
        out.high[lane] = static_cast<double>(highs[lane]);
        // The sums are integers all through the loop; rounding to a double can come in only here,
        // once per lane.
        out.sum[lane] = static_cast<double>(sums[lane]);
        // Integers have no NaN or infinity, so figure_run never looks for a first one in these
        // lanes.
        out.off[lane] = 0;
        out.infinite[lane] = 0;
    }
}

template <bool Reverse>
void run_lanes(const FigureRun& run, const std::uint8_t* at, std::int64_t records,
               std::size_t stride, Lanes& out) {
    switch (run.type) {
        case ply::ValueType::float32:
            return floats<Reverse>(at, records, stride, out);
        case ply::ValueType::float64:
            // This test has to agree with the one in load_bytes, which decided how many records
            // have 32 bytes to read rather than 16.
            return doubles<Reverse>(at, records, stride, run.lanes > 2, out);
        case ply::ValueType::int8:
            return integers<std::int8_t, Reverse>(at, records, stride, out);
        case ply::ValueType::uint8:
            return integers<std::uint8_t, Reverse>(at, records, stride, out);
        case ply::ValueType::int16:
            return integers<std::int16_t, Reverse>(at, records, stride, out);
        case ply::ValueType::uint16:
            return integers<std::uint16_t, Reverse>(at, records, stride, out);
        case ply::ValueType::int32:
            return integers<std::int32_t, Reverse>(at, records, stride, out);
        case ply::ValueType::uint32:
            return integers<std::uint32_t, Reverse>(at, records, stride, out);
    }
}

}  // namespace

bool has_figure_runs() {
    // The processor is asked on the first call only, and the answer is kept.
    static const bool has = __builtin_cpu_supports("sse4.1");
    return has;
}

// The result counts records from the first on; those after it have added nothing to `fields` and
// are still to be figured. For floats the sum is added up per lane and set, so its last digits may
// differ from those of a sum taken record by record.
std::int64_t figure_run(const FigureRun& run, const std::uint8_t* records, std::size_t reach,
                        std::int64_t count, std::size_t stride, bool reverse,
                        std::int64_t first_record, std::vector<ValueFigures>& fields) {
    const std::int64_t loaded = loadable(reach, count, stride, load_bytes(run));
    if (loaded == 0) {
        return 0;
    }
    Lanes lanes{};
    if (reverse) {
        run_lanes<true>(run, records + run.offset, loaded, stride, lanes);
    } else {
        run_lanes<false>(run, records + run.offset, loaded, stride, lanes);
    }
    const std::uint8_t size = ply::value_size(run.type);
    // Lanes past run.lanes hold whatever followed the run in the load; they were figured along
    // with the rest and are dropped here. Lanes has room for four, so a run may not have more.
    for (unsigned lane = 0; lane < run.lanes; ++lane) {
        ValueFigures& into = fields[run.fields[lane]];
        const std::uint64_t nan = lanes.off[lane] - lanes.infinite[lane];
        // NaN and infinite values count here too, as finite() subtracts them again.
        into.values += static_cast<std::uint64_t>(loaded);
        into.smallest = std::min(into.smallest, lanes.low[lane]);
        into.largest = std::max(into.largest, lanes.high[lane]);
        into.sum += lanes.sum[lane];
        into.nan += nan;
        into.infinite += lanes.infinite[lane];
        // The records are only looked through for a first not yet known.
        if ((nan > 0 && into.first_nan < 0) ||
            (lanes.infinite[lane] > 0 && into.first_infinite < 0)) {
            // The offset steps by the value's size in the record, not by the widened lane: lane 2
            // of a run at offset 12 starts at 14 for uint8 and at 20 for float. A first record
            // already known is kept without a look at this batch, which relies on batches coming
            // in ascending record order.
            const FigureColumn column{run.offset + lane * size, run.fields[lane], run.type};
            find_first_specials(column, records, loaded, stride, reverse, first_record, into);
        }
    }
    return loaded;
}

#else

bool has_figure_runs() {
    return false;
}

std::int64_t figure_run(const FigureRun&, const std::uint8_t*, std::size_t, std::int64_t,
                        std::size_t, bool, std::int64_t, std::vector<ValueFigures>&) {
    // The same answer as for a reach too short to load from: no record taken and `fields`
    // untouched.
    return 0;
}

#endif

}  // namespace plyswap::check
