// Vector loops for the checker's first pass: up to four values that lie
// side by side in every record (x y z of a vertex, the three indices of a
// triangle) tested with one or two 16-byte loads a record, where the
// processor has the instructions; the scalar loops take the records they
// leave. Floats of 4 or 8 bytes, indices of 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plyswap::check {

struct WordProbe {
    enum class Test : std::uint8_t { finite_float, finite_double, index_below };
    Test test = Test::finite_float;
    unsigned lanes = 1;       // 1 to 4 values, side by side
    bool reverse = false;     // the file's byte order is not the machine's
    bool is_signed = false;   // an index type's
    std::uint64_t limit = 0;  // indices: the vertices there are
    // Indices, at most three: the list count lying just before the first,
    // tested in the same load: its size (1 or 4 bytes; 0 for none) and its
    // expected bytes as they lie in the file, read as a word.
    unsigned count_size = 0;
    std::uint32_t count_bytes = 0;
    // Two records a load where the processor has the registers; tests turn
    // it off to reach the one-record loops.
    bool in_pairs = true;
};

struct ProbeResult {
    std::int64_t records = 0;    // how many, from the first, were tested
    bool passed = true;          // whether those all passed
    bool counts_differ = false;  // whether any had another count (with count_byte)
};

// A record whose values did not all pass: which, as bits (lane 0 lowest;
// for doubles only whether any).
struct ProbeMark {
    std::int64_t record = 0;  // counted from the first tested
    unsigned lanes = 0;
};

// `at` points to the first value of the first record; `reach` is how many
// bytes from `at` may be read.
ProbeResult probe_words(const WordProbe& probe, const std::uint8_t* at, std::size_t reach,
                        std::int64_t count, std::size_t stride);
// The same, noting each record that did not pass, in order.
ProbeResult mark_words(const WordProbe& probe, const std::uint8_t* at, std::size_t reach,
                       std::int64_t count, std::size_t stride, std::vector<ProbeMark>& marks);

}  // namespace plyswap::check
