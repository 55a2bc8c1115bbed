/*
 * Turns the changes wanted for one element's records into a short list of steps, then runs those
 * steps over raw bytes. compile_program walks the element's fields in record order and add_step
 * joins neighbouring steps that do the same. run_program then uses the record sizes and flags
 * gathered on the way to choose its loop: one copy, one reversal, a column at a time, a loop for a
 * single list, or record by record. Steps hold no offsets, so each finds its bytes where the steps
 * before it ended and their order must stay. Each path stops before the first record it cannot
 * finish, and ProgramRun says how far it got.
 */
#include "codec/record_program.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "codec/number_text.h"
#include "codec/record_conversion.h"
#include "codec/value_cast.h"
#include "codec/word_bytes.h"

namespace plyswap::codec {

namespace {

// Bytes written as they are; nothing to do where a program rewrites
// records in place.
inline void copy_bytes(std::uint8_t* out, const std::uint8_t* in, std::size_t count) {
    // memcpy does not allow its two ranges to overlap, so equal pointers must not reach it. The
    // test catches only an exact match; ranges that overlap in part are for the caller to rule
    // out.
    if (out != in) {
        std::memcpy(out, in, count);
    }
}

// Adds a step, joined to the last one where both do the same to
// neighbouring bytes.
void add_step(RecordProgram& program, const ProgramStep& step) {
    // Only the last step is looked at, so steps must be added in record order. Three float32
    // fields to be reversed arrive as three steps of width 4 and count 1, and end as one step of
    // width 4 and count 3.
    if (!program.steps.empty()) {
        ProgramStep& last = program.steps.back();
        if (last.kind == step.kind) {
            switch (step.kind) {
                case ProgramStep::Kind::skip:
                case ProgramStep::Kind::copy:
                    // Skips and copies are measured in bytes, so values of different widths can
                    // join: a copied uint8 followed by a copied int32 makes one copy of 5 bytes.
                    last.bytes += step.bytes;
                    return;
                case ProgramStep::Kind::reverse:
                    // The widths must match because a reversal works within each value. A 2-byte
                    // and a 4-byte value taken as one run would have their bytes mixed.
                    if (last.width == step.width) {
                        last.count += step.count;
                        return;
                    }
                    break;
                case ProgramStep::Kind::convert:
                    // A step holds one shift for all its values, so the shift is part of the
                    // match. Two int32 fields moved on by 10 and by 20 stay two steps.
                    if (last.from == step.from && last.to == step.to && last.shift == step.shift) {
                        last.count += step.count;
                        return;
                    }
                    break;
                // Each list has a count of its own, known only when the record is read, so two
                // lists never become one step. is_plain_list relies on this when it takes a single
                // step to mean a single list.
                case ProgramStep::Kind::list:
                    break;
            }
        }
    }
    program.steps.push_back(step);
}

// `count` values of `width` bytes written as they are: copied, or their
// bytes reversed.
ProgramStep same_values(std::uint8_t width, std::uint32_t count, bool reverse) {
    ProgramStep step;
    // A single byte has no order, so one-byte values are copied even where the orders differ, and
    // can then join other copies. A reversal counts values and a copy counts bytes: width 4 and
    // count 3 give either 3 values or 12 bytes.
    if (reverse && width > 1) {
        step.kind = ProgramStep::Kind::reverse;
        step.width = width;
        step.count = count;
    } else {
        step.kind = ProgramStep::Kind::copy;
        step.bytes = std::uint32_t{width} * count;
    }
    return step;
}

// Integers of one type moved on by `shift`, each checked against the
// type's range.
template <typename Word>
bool shift_words(const std::uint8_t* in, std::uint8_t* out, std::size_t count, std::int64_t shift,
                 bool big_in, bool big_out) {
    // The bounds and the sum are held in 64 bits so that the test comes before the value is
    // narrowed. An int8 of 100 moved on by 50 gives 150, above 127, and is refused; narrowed first
    // it would pass as -106.
    constexpr auto low = static_cast<std::int64_t>(std::numeric_limits<Word>::min());
    constexpr auto high = static_cast<std::int64_t>(std::numeric_limits<Word>::max());
    for (std::size_t i = 0; i < count; ++i) {
        Word word = word_at<Word>(in + i * sizeof(Word));
        if (big_in) {
            word = swapped(word);
        }
        const std::int64_t moved = static_cast<std::int64_t>(word) + shift;
        if (moved < low || moved > high) {
            // Values before this one are already in `out`. The record they belong to is not
            // counted, so they lie past the bytes that run_program reports as written.
            return false;
        }
        word = static_cast<Word>(moved);
        if (big_out) {
            word = swapped(word);
        }
        std::memcpy(out + i * sizeof(Word), &word, sizeof(Word));
    }
    return true;
}

// Picks the word type for shift_words. convert_values comes here only for integer types, which
// leaves uint32 for the last line.
bool shift_integers(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                    ply::ValueType type, std::int64_t shift, bool big_in, bool big_out) {
    switch (type) {
        case ply::ValueType::int8:
            return shift_words<std::int8_t>(in, out, count, shift, big_in, big_out);
        case ply::ValueType::uint8:
            return shift_words<std::uint8_t>(in, out, count, shift, big_in, big_out);
        case ply::ValueType::int16:
            return shift_words<std::int16_t>(in, out, count, shift, big_in, big_out);
        case ply::ValueType::uint16:
            return shift_words<std::uint16_t>(in, out, count, shift, big_in, big_out);
        case ply::ValueType::int32:
            return shift_words<std::int32_t>(in, out, count, shift, big_in, big_out);
        default:
            break;
    }
    return shift_words<std::uint32_t>(in, out, count, shift, big_in, big_out);
}

// A list's count as a number: negative only for a signed type.
std::int64_t count_at(const std::uint8_t* bytes, ply::ValueType type, bool big) {
    // One-byte counts have no order to undo, so only the wider ones look at `big`. A uint32 count,
    // up to 4294967295, stays positive in the 64-bit result, so callers can test for a count below
    // 0 without asking for its type.
    switch (type) {
        case ply::ValueType::int8:
            return word_at<std::int8_t>(bytes);
        case ply::ValueType::uint8:
            return word_at<std::uint8_t>(bytes);
        case ply::ValueType::int16: {
            const auto word = word_at<std::int16_t>(bytes);
            return big ? swapped(word) : word;
        }
        case ply::ValueType::uint16: {
            const auto word = word_at<std::uint16_t>(bytes);
            return big ? swapped(word) : word;
        }
        case ply::ValueType::int32: {
            const auto word = word_at<std::int32_t>(bytes);
            return big ? swapped(word) : word;
        }
        case ply::ValueType::uint32: {
            const auto word = word_at<std::uint32_t>(bytes);
            return big ? swapped(word) : word;
        }
        default:
            break;
    }
    // A count of a floating type: what the walk over values would make of
    // it, by the general path.
    return number_from_bytes(bytes, type, big).integer;
}

// Writes `count` values of `from` as `to`, each moved on by `shift` (an
// integer's). False at the first one the new type cannot hold.
inline bool convert_values(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                           ply::ValueType from, ply::ValueType to, std::int64_t shift, bool big_in,
                           bool big_out, std::uint64_t& rounded) {
    const std::size_t in_width = ply::value_size(from);
    const std::size_t out_width = ply::value_size(to);
    if (from == ply::ValueType::float64 && to == ply::ValueType::float32) {
        // The usual cast, kept free of the general path's steps.
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t bits = word_at<std::uint64_t>(in + i * 8);
            if (big_in) {
                bits = swapped(bits);
            }
            double real;
            std::memcpy(&real, &bits, sizeof real);
            float single;
            // NaN is taken out before the range test and is not counted as rounded. Only its sign
            // is carried over; its other bits are replaced by those of the standard quiet NaN, the
            // same as in narrow_column.
            if (std::isnan(real)) {
                single = std::copysign(std::numeric_limits<float>::quiet_NaN(),
                                       std::signbit(real) ? -1.0f : 1.0f);
            } else {
                single = static_cast<float>(real);
                // An infinity made from a finite value means the value is past a float's range:
                // 1e39 is refused here, while an infinity already in the input is written as one.
                if (std::isinf(single) && !std::isinf(real)) {
                    return false;
                }
                // The float is widened again and compared with the value it came from. 0.5 comes
                // back unchanged and adds 0, 0.1 comes back different and adds 1, and a value so
                // small that it becomes zero adds 1 as well.
                rounded += static_cast<double>(single) != real;
            }
            std::uint32_t out_bits;
            std::memcpy(&out_bits, &single, sizeof out_bits);
            if (big_out) {
                out_bits = swapped(out_bits);
            }
            std::memcpy(out + i * 4, &out_bits, sizeof out_bits);
        }
        return true;
    }
    // A whole number moved on within its own type either fits exactly or is refused, so `rounded`
    // is left alone on this path.
    if (from == to && shift != 0 && ply::is_integer(from)) {
        return shift_integers(in, out, count, from, shift, big_in, big_out);
    }
    for (std::size_t i = 0; i < count; ++i) {
        Number value = number_from_bytes(in + i * in_width, from, big_in);
        // The shift is added before the cast, so it is the moved value that must fit the new type:
        // a uint8 of 200 moved on by 100 becomes 300, which a uint16 can hold.
        if (shift != 0 && ply::is_integer(from)) {
            value.integer += shift;
        }
        Number written;
        const CastOutcome outcome = cast_number(value, to, written);
        // A rounded value is still written and only counted. Any other outcome that is not exact
        // ends the call, with the values before it already in `out`.
        if (outcome == CastOutcome::rounded) {
            ++rounded;
        } else if (outcome != CastOutcome::exact) {
            return false;
        }
        number_to_bytes(written, out + i * out_width, big_out);
    }
    return true;
}

// The values as they are, or given their new type.
bool put_values(const std::uint8_t* in, std::uint8_t* out, std::size_t count, ply::ValueType from,
                ply::ValueType to, std::int64_t shift, const RecordProgram& program,
                std::uint64_t& rounded) {
    // With neither type nor value changed, nothing can be refused or rounded, so the bytes are
    // moved without being read as numbers. A NaN keeps all its bits here, unlike in the cast from
    // float64 to float32.
    if (from == to && shift == 0) {
        const std::size_t width = ply::value_size(from);
        if (program.big_in != program.big_out && width > 1) {
            reverse_values(in, out, count, static_cast<unsigned>(width));
        } else {
            copy_bytes(out, in, count * width);
        }
        return true;
    }
    return convert_values(in, out, count, from, to, shift, program.big_in, program.big_out,
                          rounded);
}

// Records of one list whose items keep their type, the most common
// element with lists (a mesh's faces): a loop of its own for each count
// and item type, items moved on by `shift` (a merge's vertex indices) and
// their bytes reversed as the orders ask. Stops before a record not held
// whole, not given room, or with an item moved out of its type's range.
template <typename Count, typename Item>
ProgramRun run_list_records(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                            std::int64_t most, std::int64_t shift, bool big_in, bool big_out) {
    ProgramRun run;
    const std::uint8_t* p = input.data();
    const std::uint8_t* const in_end = p + input.size();
    std::uint8_t* q = output.data();
    std::uint8_t* const out_end = q + output.size();
    const bool reverse = big_in != big_out;
    const bool as_they_are = !reverse && shift == 0;
    // The bounds matter only when there is a shift. The uint64 instance carries float64 bits, and
    // its `high` comes out as -1, but compile_program gives a shift only to integer types, so it
    // is not consulted there.
    constexpr auto low = static_cast<std::int64_t>(std::numeric_limits<Item>::min());
    constexpr auto high = static_cast<std::int64_t>(std::numeric_limits<Item>::max());
    // A record takes as many bytes in the output as in the input here, so one end, that of the
    // smaller buffer, serves for both checks.
    if (as_they_are) {
        // Their ends found by their counts, then all copied at once.
        const std::uint8_t* const end = p + std::min(input.size(), output.size());
        while (run.records < most && static_cast<std::size_t>(end - p) >= sizeof(Count)) {
            Count count = word_at<Count>(p);
            if (big_in) {
                count = swapped(count);
            }
            run.negative_list_count = run.negative_list_count || count < 0;
            const std::uint64_t items = count > 0 ? static_cast<std::uint64_t>(count) : 0;
            // Worked out in 64 bits, where the largest count cannot overflow: 4294967295 items of
            // 8 bytes come to about 34 billion bytes. A uint8 count of 3 with int32 items gives 1
            // + 3 * 4 = 13.
            const std::uint64_t bytes = sizeof(Count) + items * sizeof(Item);
            if (bytes > static_cast<std::size_t>(end - p)) {
                break;
            }
            p += bytes;
            ++run.records;
        }
        run.in_bytes = static_cast<std::size_t>(p - input.data());
        run.out_bytes = run.in_bytes;
        copy_bytes(q, input.data(), run.in_bytes);
        return run;
    }
    while (run.records < most && static_cast<std::size_t>(in_end - p) >= sizeof(Count)) {
        Count count = word_at<Count>(p);
        const Count count_bytes = count;
        if (big_in) {
            count = swapped(count);
        }
        run.negative_list_count = run.negative_list_count || count < 0;
        const std::uint64_t items = count > 0 ? static_cast<std::uint64_t>(count) : 0;
        const std::uint64_t bytes = sizeof(Count) + items * sizeof(Item);
        // Both buffers are checked before anything is written, so a record that is short of either
        // leaves the output as it was from `q` on.
        if (bytes > static_cast<std::size_t>(in_end - p) ||
            bytes > static_cast<std::size_t>(out_end - q)) {
            break;
        }
        // `count_bytes` is the count as loaded, before any swap, so reversing it gives the
        // output's order whichever side is big-endian. Reversing `count` instead would put the
        // input's order back when the input is the big-endian side.
        const Count written = reverse ? swapped(count_bytes) : count_bytes;
        std::memcpy(q, &written, sizeof(Count));
        const std::uint8_t* from = p + sizeof(Count);
        std::uint8_t* to = q + sizeof(Count);
        bool fits = true;
        for (std::uint64_t i = 0; i < items; ++i) {
            Item item = word_at<Item>(from + i * sizeof(Item));
            if (big_in) {
                item = swapped(item);
            }
            if (shift != 0) {
                const std::int64_t moved = static_cast<std::int64_t>(item) + shift;
                // The loop does not leave at a bad item; it remembers it and writes the narrowed
                // value all the same. The check after the loop then stops before `q` moves, so
                // none of this record is counted in out_bytes.
                fits = fits && moved >= low && moved <= high;
                item = static_cast<Item>(moved);
            }
            if (big_out) {
                item = swapped(item);
            }
            std::memcpy(to + i * sizeof(Item), &item, sizeof(Item));
        }
        if (!fits) {
            run.refused_value = true;
            break;
        }
        p += bytes;
        q += bytes;
        ++run.records;
    }
    run.in_bytes = static_cast<std::size_t>(p - input.data());
    run.out_bytes = static_cast<std::size_t>(q - output.data());
    return run;
}

template <typename Count>
ProgramRun run_list_records_of(const ProgramStep& step, std::span<const std::uint8_t> input,
                               std::span<std::uint8_t> output, std::int64_t most, bool big_in,
                               bool big_out) {
    // The argument carries only a type: its value is unnamed and unused, and the type becomes the
    // Item of the loop.
    const auto run = [&]<typename Item>(Item) {
        return run_list_records<Count, Item>(input, output, most, step.shift, big_in, big_out);
    };
    switch (step.from) {
        case ply::ValueType::int8:
            return run(std::int8_t{});
        case ply::ValueType::uint8:
            return run(std::uint8_t{});
        case ply::ValueType::int16:
            return run(std::int16_t{});
        case ply::ValueType::uint16:
            return run(std::uint16_t{});
        case ply::ValueType::int32:
            return run(std::int32_t{});
        case ply::ValueType::uint32:
        case ply::ValueType::float32:  // never moved on: only their bytes matter
            return run(std::uint32_t{});
        default:
            break;
    }
    // What remains is float64, handled as 8-byte words so that its bits pass through with no
    // floating arithmetic.
    return run(std::uint64_t{});
}

// Whether the program is one list whose count and items keep their
// types, for run_list_records.
bool is_plain_list(const RecordProgram& program) {
    // Since lists never join, one step of this kind means one list and no other field in the
    // record. The shift and the byte orders are not asked about because run_list_records deals
    // with both. A dropped list writes nothing and is left to the general loop.
    if (program.steps.size() != 1) {
        return false;
    }
    const ProgramStep& step = program.steps[0];
    return step.kind == ProgramStep::Kind::list && step.kept && step.count_to == step.count_from &&
           step.to == step.from && ply::is_integer(step.count_from);
}

// To be called only once is_plain_list has agreed: it reads step 0 without looking, and takes an
// integer count for granted, which leaves uint32 for the last line.
ProgramRun run_plain_list(const RecordProgram& program, std::span<const std::uint8_t> input,
                          std::span<std::uint8_t> output, std::int64_t most) {
    const ProgramStep& step = program.steps[0];
    const bool in = program.big_in;
    const bool out = program.big_out;
    switch (step.count_from) {
        case ply::ValueType::int8:
            return run_list_records_of<std::int8_t>(step, input, output, most, in, out);
        case ply::ValueType::uint8:
            return run_list_records_of<std::uint8_t>(step, input, output, most, in, out);
        case ply::ValueType::int16:
            return run_list_records_of<std::int16_t>(step, input, output, most, in, out);
        case ply::ValueType::uint16:
            return run_list_records_of<std::uint16_t>(step, input, output, most, in, out);
        case ply::ValueType::int32:
            return run_list_records_of<std::int32_t>(step, input, output, most, in, out);
        default:
            break;
    }
    return run_list_records_of<std::uint32_t>(step, input, output, most, in, out);
}

// Doubles narrowed to floats down a column of `records` records: `count`
// values at each record's offset. False when one is past a float's range,
// for the record-by-record loop to find which.
bool narrow_column(const std::uint8_t* in, std::size_t in_stride, std::uint8_t* out,
                   std::size_t out_stride, std::size_t records, std::size_t count, bool big_in,
                   bool big_out, std::uint64_t& rounded) {
    // Overflow is gathered and reported at the end, so the loops run to their full length. With
    // records of 25 bytes in and 13 bytes out, value 1 of record 2 is read at 2 * 25 + 8 = 58 and
    // written at 2 * 13 + 4 = 30, both from the column's own start.
    bool overflow = false;
    std::uint64_t changed = 0;
    for (std::size_t r = 0; r < records; ++r) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t bits = word_at<std::uint64_t>(in + r * in_stride + i * 8);
            if (big_in) {
                bits = swapped(bits);
            }
            double real;
            std::memcpy(&real, &bits, sizeof real);
            const bool nan = real != real;
            float single = static_cast<float>(real);
            overflow = overflow || (std::isinf(single) && !std::isinf(real) && !nan);
            changed += !nan && static_cast<double>(single) != real;
            if (nan) {
                // The plain quiet NaN of its sign.
                single = std::copysign(std::numeric_limits<float>::quiet_NaN(),
                                       std::signbit(real) ? -1.0f : 1.0f);
            }
            std::uint32_t out_bits;
            std::memcpy(&out_bits, &single, sizeof out_bits);
            if (big_out) {
                out_bits = swapped(out_bits);
            }
            std::memcpy(out + r * out_stride + i * 4, &out_bits, sizeof out_bits);
        }
    }
    // Added even when a value overflowed. run_columns passes a counter of its own and drops it on
    // failure, so these do not reach the ProgramRun.
    rounded += changed;
    return !overflow;
}

// How one record ended. The two short ends mean that a buffer ran out, and `refused` that a value
// does not fit its new type; run_program reports only the latter as a refused value.
enum class RecordEnd : std::uint8_t { written, short_input, short_output, refused };

// One record from `in` into `out`; on success, each is moved past it.
RecordEnd run_record(const RecordProgram& program, const std::uint8_t*& in,
                     const std::uint8_t* in_end, std::uint8_t*& out, std::uint8_t* out_end,
                     ProgramRun& run) {
    // The work is done on copies of the caller's pointers, which are set only after the last step.
    // A record that stops halfway may have left bytes from `out` on, but the pointers still mark
    // the end of the last whole record.
    const std::uint8_t* p = in;
    std::uint8_t* q = out;
    // The size asked for is compared with the bytes left, and no pointer is moved first: a count
    // read from the data can ask for far more than the buffer holds.
    const auto held = [&](std::size_t bytes) {
        return bytes <= static_cast<std::size_t>(in_end - p);
    };
    const auto room = [&](std::size_t bytes) {
        return bytes <= static_cast<std::size_t>(out_end - q);
    };
    for (const ProgramStep& step : program.steps) {
        switch (step.kind) {
            case ProgramStep::Kind::skip:
                if (!held(step.bytes)) {
                    return RecordEnd::short_input;
                }
                p += step.bytes;
                break;
            case ProgramStep::Kind::copy:
                if (!held(step.bytes)) {
                    return RecordEnd::short_input;
                }
                if (!room(step.bytes)) {
                    return RecordEnd::short_output;
                }
                copy_bytes(q, p, step.bytes);
                p += step.bytes;
                q += step.bytes;
                break;
            case ProgramStep::Kind::reverse: {
                const std::size_t bytes = std::size_t{step.width} * step.count;
                if (!held(bytes)) {
                    return RecordEnd::short_input;
                }
                if (!room(bytes)) {
                    return RecordEnd::short_output;
                }
                reverse_values(p, q, step.count, step.width);
                p += bytes;
                q += bytes;
                break;
            }
            case ProgramStep::Kind::convert: {
                const std::size_t in_bytes = ply::value_size(step.from) * std::size_t{step.count};
                const std::size_t out_bytes = ply::value_size(step.to) * std::size_t{step.count};
                if (!held(in_bytes)) {
                    return RecordEnd::short_input;
                }
                if (!room(out_bytes)) {
                    return RecordEnd::short_output;
                }
                if (!convert_values(p, q, step.count, step.from, step.to, step.shift,
                                    program.big_in, program.big_out, run.rounded)) {
                    return RecordEnd::refused;
                }
                p += in_bytes;
                q += out_bytes;
                break;
            }
            case ProgramStep::Kind::list: {
                const std::size_t count_width = ply::value_size(step.count_from);
                if (!held(count_width)) {
                    return RecordEnd::short_input;
                }
                const std::int64_t count = count_at(p, step.count_from, program.big_in);
                // A negative count of a signed type means no items.
                run.negative_list_count = run.negative_list_count || count < 0;
                const std::uint64_t items = count > 0 ? static_cast<std::uint64_t>(count) : 0;
                const std::uint64_t item_bytes = items * ply::value_size(step.from);
                if (!held(count_width + item_bytes)) {
                    return RecordEnd::short_input;
                }
                // A dropped list still has to have its count read, as that is the only way to find
                // where the next field begins.
                if (!step.kept) {
                    p += count_width + item_bytes;
                    break;
                }
                const std::uint64_t out_bytes =
                    ply::value_size(step.count_to) + items * ply::value_size(step.to);
                if (!room(out_bytes)) {
                    return RecordEnd::short_output;
                }
                // The count has no shift, as that belongs to the items, and its rounding goes to a
                // counter that is thrown away, so run.rounded tells of the record's values only. A
                // count of 300 cannot become a uint8, so it refuses the whole record.
                std::uint64_t unused = 0;
                if (!put_values(p, q, 1, step.count_from, step.count_to, 0, program, unused)) {
                    return RecordEnd::refused;
                }
                p += count_width;
                q += ply::value_size(step.count_to);
                if (!put_values(p, q, items, step.from, step.to, step.shift, program,
                                run.rounded)) {
                    return RecordEnd::refused;
                }
                p += item_bytes;
                q += items * ply::value_size(step.to);
                break;
            }
        }
    }
    in = p;
    out = q;
    return RecordEnd::written;
}

// What a step of records of one size takes of the input, and writes.
std::size_t in_bytes_of(const ProgramStep& step) {
    switch (step.kind) {
        case ProgramStep::Kind::skip:
        case ProgramStep::Kind::copy:
            return step.bytes;
        case ProgramStep::Kind::reverse:
            return std::size_t{step.width} * step.count;
        case ProgramStep::Kind::convert:
            return std::size_t{ply::value_size(step.from)} * step.count;
        // A list's size is not known before its count is read. run_columns returns at a list step
        // before it asks for sizes, so this case and its twin in out_bytes_of add nothing to an
        // offset there.
        case ProgramStep::Kind::list:
            break;
    }
    return 0;
}
std::size_t out_bytes_of(const ProgramStep& step) {
    switch (step.kind) {
        case ProgramStep::Kind::skip:
            return 0;
        case ProgramStep::Kind::copy:
            return step.bytes;
        case ProgramStep::Kind::reverse:
            return std::size_t{step.width} * step.count;
        case ProgramStep::Kind::convert:
            return std::size_t{ply::value_size(step.to)} * step.count;
        case ProgramStep::Kind::list:
            break;
    }
    return 0;
}

// Records of one size rewritten a step at a time down all of them, each
// step's loop alone and tight. False, with nothing counted, when a value
// does not fit its new type.
bool run_columns(const RecordProgram& program, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t records, ProgramRun& run) {
    const std::size_t in_size = program.in_size;
    const std::size_t out_size = program.out_size;
    // Offsets of the current step within a record, moved on after each step. Three float64 values
    // narrowed, one byte skipped and 4 bytes copied make records of 29 bytes in and 16 out; the
    // copy then reads at offset 25 and writes at offset 12.
    std::size_t in_at = 0;
    std::size_t out_at = 0;
    // Kept apart from run.rounded until every step is through, so that a failure leaves `run`
    // untouched for the loop that takes over. The output may by then hold some finished columns.
    std::uint64_t rounded = 0;
    for (const ProgramStep& step : program.steps) {
        switch (step.kind) {
            case ProgramStep::Kind::skip:
                break;
            case ProgramStep::Kind::copy:
                for (std::size_t r = 0; r < records; ++r) {
                    copy_bytes(out + r * out_size + out_at, in + r * in_size + in_at, step.bytes);
                }
                break;
            case ProgramStep::Kind::reverse:
                for (std::size_t r = 0; r < records; ++r) {
                    reverse_values(in + r * in_size + in_at, out + r * out_size + out_at,
                                   step.count, step.width);
                }
                break;
            case ProgramStep::Kind::convert:
                if (step.from == ply::ValueType::float64 && step.to == ply::ValueType::float32) {
                    if (!narrow_column(in + in_at, in_size, out + out_at, out_size, records,
                                       step.count, program.big_in, program.big_out, rounded)) {
                        return false;
                    }
                    break;
                }
                for (std::size_t r = 0; r < records; ++r) {
                    if (!convert_values(in + r * in_size + in_at, out + r * out_size + out_at,
                                        step.count, step.from, step.to, step.shift, program.big_in,
                                        program.big_out, rounded)) {
                        return false;
                    }
                }
                break;
            case ProgramStep::Kind::list:
                return false;  // not in records of one size
        }
        in_at += in_bytes_of(step);
        out_at += out_bytes_of(step);
    }
    run.records = static_cast<std::int64_t>(records);
    run.in_bytes = records * in_size;
    run.out_bytes = records * out_size;
    run.rounded += rounded;
    return true;
}

}  // namespace

RecordProgram compile_program(const ply::RecordLayout& input, const ply::ElementLayout& element,
                              const ply::ReshapePlan& plan, std::span<const std::int64_t> shifts,
                              bool big_in, bool big_out) {
    RecordProgram program;
    program.big_in = big_in;
    program.big_out = big_out;
    // The index is worked out from the element's address, so `element` must refer into
    // input.elements and not to a copy. The fields below get their index from input.fields in the
    // same way.
    const bool element_kept =
        plan.elements[static_cast<std::size_t>(&element - input.elements.data())].kept;
    const bool reverse = big_in != big_out;
    bool identity = element_kept;
    for (const ply::FieldLayout& field : input.fields_of(element)) {
        const auto f = static_cast<std::size_t>(&field - input.fields.data());
        const ply::FieldPlan& planned = plan.fields[f];
        const bool kept = element_kept && planned.kept;
        // Empty `shifts` means that nothing is moved on. Otherwise it is read by the field's index
        // in the whole layout, not within the element, so it needs an entry for each integer field
        // reached here. For a list, it is the type of the items that decides.
        const std::int64_t shift =
            !shifts.empty() && ply::is_integer(field.value_type) ? shifts[f] : 0;
        const std::uint8_t width = ply::value_size(field.value_type);
        if (field.is_list) {
            ProgramStep step;
            step.kind = ProgramStep::Kind::list;
            step.kept = kept;
            step.count_from = field.count_type;
            // A dropped list gets its input types on both sides and the plan's types are not read.
            // Its step is still needed, because run_record measures the list by count_from and
            // from.
            step.count_to = kept ? planned.count_type : field.count_type;
            step.from = field.value_type;
            step.to = kept ? planned.type : field.value_type;
            step.shift = shift;
            add_step(program, step);
            program.fixed = false;
            identity = identity && kept && !reverse && shift == 0 &&
                       step.count_to == step.count_from && step.to == step.from;
            continue;
        }
        program.in_size += width;
        if (!kept) {
            ProgramStep step;
            step.kind = ProgramStep::Kind::skip;
            step.bytes = width;
            add_step(program, step);
            identity = false;
            continue;
        }
        program.out_size += ply::value_size(planned.type);
        if (planned.type == field.value_type && shift == 0) {
            add_step(program, same_values(width, 1, reverse));
            // Differing orders end the identity even for a one-byte value that is merely copied.
            // The bytes written are the same either way; only the path taken in run_program
            // changes.
            identity = identity && !reverse;
            continue;
        }
        ProgramStep step;
        step.kind = ProgramStep::Kind::convert;
        step.from = field.value_type;
        step.to = planned.type;
        step.shift = shift;
        step.count = 1;
        add_step(program, step);
        identity = false;
    }
    program.identity = identity;
    // The sums so far cover only the fields outside lists, which is no record's real size, so they
    // are cleared once the element has any list.
    if (!program.fixed) {
        program.in_size = 0;
        program.out_size = 0;
    }
    return program;
}

bool keeps_sizes(const RecordProgram& program) {
    // True when each step writes as many bytes as it reads, so that every value stays at its
    // offset. A skip fails this, as the fields after it move down. The types are compared and not
    // their widths, so int32 to uint32 answers false as well.
    return std::all_of(program.steps.begin(), program.steps.end(), [](const ProgramStep& step) {
        switch (step.kind) {
            case ProgramStep::Kind::copy:
            case ProgramStep::Kind::reverse:
                return true;
            case ProgramStep::Kind::convert:
                return step.from == step.to;  // moved on, not retyped
            case ProgramStep::Kind::list:
                return step.kept && step.count_to == step.count_from && step.to == step.from;
            case ProgramStep::Kind::skip:
                break;
        }
        return false;
    });
}

ProgramRun run_program(const RecordProgram& program, std::span<const std::uint8_t> input,
                       std::span<std::uint8_t> output, std::int64_t most) {
    ProgramRun run;
    // Later code casts `most`, or a minimum taken with it, to an unsigned size, where a negative
    // number would turn into a huge one.
    if (most <= 0) {
        return run;
    }
    // The size test also guards the division below. An element without fields has records of no
    // bytes; it falls through to the loops further down, which count `most` of them and move
    // nothing.
    if (program.fixed && program.in_size > 0) {
        // Records of one size: as many as both buffers hold, at once where
        // they are written as they are.
        std::size_t records = input.size() / program.in_size;
        // With no field kept, out_size is 0 and the output sets no limit. Otherwise the smaller
        // number wins: 100 bytes in and 60 bytes out, with records of 12 bytes on both sides, give
        // min(8, 5) = 5 records, and then `most` may lower that.
        if (program.out_size > 0) {
            records = std::min(records, output.size() / program.out_size);
        }
        records = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(records), most));
        if (program.identity) {
            copy_bytes(output.data(), input.data(), records * program.in_size);
            run.records = static_cast<std::int64_t>(records);
            run.in_bytes = records * program.in_size;
            run.out_bytes = run.in_bytes;
            return run;
        }
        // A single reversal means that every field is kept and has the same width, with nothing
        // between records, so the whole buffer is one run of values: 1000 records of three float32
        // values are reversed as 3000 values in one call.
        if (program.steps.size() == 1 && program.steps[0].kind == ProgramStep::Kind::reverse) {
            reverse_values(input.data(), output.data(), records * program.steps[0].count,
                           program.steps[0].width);
            run.records = static_cast<std::int64_t>(records);
            run.in_bytes = records * program.in_size;
            run.out_bytes = run.in_bytes;
            return run;
        }
        if (run_columns(program, input.data(), output.data(), records, run)) {
            return run;
        }
        // A value that does not fit: record by record, to stop before it.
        // Each record held whole and given room: no step checks for it.
        const std::uint8_t* p = input.data();
        std::uint8_t* q = output.data();
        // `p` and `q` stay at the start of the current record while `r` and `w` walk its steps, so
        // that leaving the loop early makes the byte counts end at the last record that fits.
        for (; run.records < static_cast<std::int64_t>(records); ++run.records) {
            const std::uint64_t rounded_before = run.rounded;
            bool fits = true;
            const std::uint8_t* r = p;
            std::uint8_t* w = q;
            for (const ProgramStep& step : program.steps) {
                switch (step.kind) {
                    case ProgramStep::Kind::skip:
                        r += step.bytes;
                        break;
                    case ProgramStep::Kind::copy:
                        copy_bytes(w, r, step.bytes);
                        r += step.bytes;
                        w += step.bytes;
                        break;
                    case ProgramStep::Kind::reverse:
                        reverse_values(r, w, step.count, step.width);
                        r += std::size_t{step.width} * step.count;
                        w += std::size_t{step.width} * step.count;
                        break;
                    case ProgramStep::Kind::convert:
                        // After the first refusal `fits` holds back the later conversions, while
                        // `r` and `w` still walk on to no effect.
                        fits =
                            fits && convert_values(r, w, step.count, step.from, step.to, step.shift,
                                                   program.big_in, program.big_out, run.rounded);
                        r += ply::value_size(step.from) * std::size_t{step.count};
                        w += ply::value_size(step.to) * std::size_t{step.count};
                        break;
                    case ProgramStep::Kind::list:
                        break;  // not in records of one size
                }
            }
            if (!fits) {
                // Values ahead of the refused one may already have been counted as rounded, so the
                // count goes back to what it was before this record.
                run.rounded = rounded_before;
                run.refused_value = true;
                break;
            }
            p += program.in_size;
            q += program.out_size;
        }
        run.in_bytes = static_cast<std::size_t>(p - input.data());
        run.out_bytes = static_cast<std::size_t>(q - output.data());
        return run;
    }
    // Asked before the identity test, so a single unchanged list comes here too and takes the
    // copying branch of run_list_records.
    if (is_plain_list(program)) {
        return run_plain_list(program, input, output, most);
    }
    if (program.identity) {
        // Records of lists written as they are: their ends found by their
        // counts, then all of them copied at once.
        const std::uint8_t* const start = input.data();
        const std::uint8_t* const end = start + std::min(input.size(), output.size());
        const std::uint8_t* p = start;
        while (run.records < most) {
            const std::uint8_t* r = p;
            bool whole = true;
            for (const ProgramStep& step : program.steps) {
                const auto left = static_cast<std::size_t>(end - r);
                // An identity program holds only copies and lists, because compile_program clears
                // the flag for each skip, reversal and conversion. Whatever is not a copy is
                // therefore a list, with the same types on both sides.
                if (step.kind == ProgramStep::Kind::copy) {
                    whole = step.bytes <= left;
                    r += whole ? step.bytes : 0;
                } else {
                    const std::size_t count_width = ply::value_size(step.count_from);
                    if (count_width > left) {
                        whole = false;
                        break;
                    }
                    const std::int64_t count = count_at(r, step.count_from, program.big_in);
                    run.negative_list_count = run.negative_list_count || count < 0;
                    const std::uint64_t items = count > 0 ? static_cast<std::uint64_t>(count) : 0;
                    const std::uint64_t bytes = count_width + items * ply::value_size(step.from);
                    whole = bytes <= left;
                    r += whole ? bytes : 0;
                }
                if (!whole) {
                    break;
                }
            }
            if (!whole) {
                break;
            }
            // `p` moves on only after a whole record. One that is cut off, even in its last field,
            // is left out of both the count and the copy below.
            p = r;
            ++run.records;
        }
        const auto bytes = static_cast<std::size_t>(p - start);
        copy_bytes(output.data(), start, bytes);
        run.in_bytes = bytes;
        run.out_bytes = bytes;
        return run;
    }
    const std::uint8_t* in = input.data();
    const std::uint8_t* const in_end = in + input.size();
    std::uint8_t* out = output.data();
    std::uint8_t* const out_end = out + output.size();
    while (run.records < most) {
        const std::uint64_t rounded_before = run.rounded;
        const RecordEnd end = run_record(program, in, in_end, out, out_end, run);
        if (end != RecordEnd::written) {
            // Values of the record not written are not counted.
            run.rounded = rounded_before;
            // Running short of input or output leaves this false, so the result tells a buffer
            // that ran out from a value that does not fit.
            run.refused_value = end == RecordEnd::refused;
            break;
        }
        ++run.records;
    }
    // The two totals can differ when fields are dropped or change width, so each is measured on
    // its own buffer. Both end at the last whole record.
    run.in_bytes = static_cast<std::size_t>(in - input.data());
    run.out_bytes = static_cast<std::size_t>(out - output.data());
    return run;
}

}  // namespace plyswap::codec
