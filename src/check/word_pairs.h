// The checker's vector loops in 32-byte registers, where the processor has
// them (AVX2): each half of a register holds the 16 bytes that the loop of
// word_probes.cpp loads for a record (or a record's 32 bytes the whole),
// tested the same way with the same constants. Each ORs what it found into
// the caller's 16-byte lanes (both halves folded) and returns how many
// records it tested, so that loop takes the odd last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/word_probes.h"

#if defined(__x86_64__)
#include <immintrin.h>

// The loops are compiled for AVX2 alone, and called only where it is.
#define PLYSWAP_WIDE __attribute__((target("avx2")))

namespace plyswap::check::pairs {

// Whether the processor and the system give these loops their registers.
bool available();

// Floats (the one-record loop's exponent mask) or doubles of one load a
// record, masked by `lanes` before they are marked.
template <bool Marking>
PLYSWAP_WIDE std::int64_t exponents_set(__m128i mask, __m128i lanes, const std::uint8_t* at,
                                        std::int64_t records, std::size_t stride, __m128i& off,
                                        std::vector<ProbeMark>* marks);

// Doubles of two loads a record (three or four values): a record's 32
// bytes in one register, one record at a time, `lanes_first` over its first
// 16 bytes and `lanes_second` over the rest.
template <bool Marking>
PLYSWAP_WIDE std::int64_t exponents_set_whole(__m128i mask, __m128i lanes_first,
                                              __m128i lanes_second, const std::uint8_t* at,
                                              std::int64_t records, std::size_t stride,
                                              __m128i& off, std::vector<ProbeMark>* marks);

// Indices past `highest` (both sides with the top bit flipped), each
// record's 16 bytes put into lanes by `shuffle` first; with a count byte,
// its lane compared with `count` under `first_byte`, differences ORed into
// `differ`.
template <bool Shuffle, bool Counted, bool Marking>
PLYSWAP_WIDE std::int64_t indices_above(__m128i highest, __m128i shuffle, __m128i count,
                                        __m128i first_byte, __m128i lanes, const std::uint8_t* at,
                                        std::int64_t records, std::size_t stride, __m128i& off,
                                        __m128i& differ, std::vector<ProbeMark>* marks);

}  // namespace plyswap::check::pairs

#endif
