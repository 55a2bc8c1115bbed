#include "codec/record_conversion.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "codec/list_count.h"
#include "codec/word_bytes.h"

namespace plyswap::codec {

namespace {

// Values are copied through a word (word_bytes.h), so
// neither alignment nor aliasing matters (input may be output).
template <typename Word>
void reverse_words(const std::uint8_t* input, std::uint8_t* output, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const Word value = swapped(word_at<Word>(input + sizeof(Word) * i));
        std::memcpy(output + sizeof(Word) * i, &value, sizeof(Word));
    }
}

// The same run of `count` values at every `stride` bytes, `times` times,
// reversed where it lies.
template <typename Word, std::size_t count>
void reverse_runs_of(std::uint8_t* at, std::size_t times, std::size_t stride) {
    for (std::size_t t = 0; t < times; ++t, at += stride) {
        reverse_words<Word>(at, at, count);
    }
}

template <typename Word>
void reverse_runs_in_place(std::uint8_t* at, std::size_t times, std::size_t stride,
                           std::size_t count) {
    // Runs of the usual lengths (a point's three coordinates, a triangle's
    // indices) with their length known to the compiler, which unrolls them.
    switch (count) {
        case 0:
            return;
        case 1:
            reverse_runs_of<Word, 1>(at, times, stride);
            return;
        case 2:
            reverse_runs_of<Word, 2>(at, times, stride);
            return;
        case 3:
            reverse_runs_of<Word, 3>(at, times, stride);
            return;
        case 4:
            reverse_runs_of<Word, 4>(at, times, stride);
            return;
        default:
            for (std::size_t t = 0; t < times; ++t, at += stride) {
                reverse_words<Word>(at, at, count);
            }
            return;
    }
}

void reverse_any(const std::uint8_t* input, std::uint8_t* output, std::size_t count,
                 unsigned size) {
    switch (size) {
        case 1:
            reverse_words<std::uint8_t>(input, output, count);
            return;
        case 2:
            reverse_words<std::uint16_t>(input, output, count);
            return;
        case 4:
            reverse_words<std::uint32_t>(input, output, count);
            return;
        default:
            reverse_words<std::uint64_t>(input, output, count);
            return;
    }
}

// Bytes copied at a time before their values are reversed where they lie,
// so that the reversing finds them in the nearest cache, not in memory.
constexpr std::size_t copied_block = std::size_t{32} << 10;

// Records without lists all have one size: the whole ones are copied a
// block at a time, then each run of values of more than one byte is
// reversed where it lies in every record of the block.
ConvertedRecords convert_sized_records(std::span<const ply::PropertyLayout> properties,
                                       std::span<const std::uint8_t> input, std::uint8_t* output,
                                       std::int64_t most) {
    ConvertedRecords converted;
    const std::size_t record = ply::bytes_without_list_items(properties);
    if (record == 0) {
        return converted;
    }
    const std::size_t whole = input.size() / record;
    const std::size_t records =
        most < static_cast<std::int64_t>(whole) ? static_cast<std::size_t>(most) : whole;
    if (records == 0) {
        return converted;
    }
    const std::size_t bytes = records * record;
    const std::size_t block = std::max<std::size_t>(copied_block / record, 1);
    for (std::size_t first = 0; first < records; first += block) {
        const std::size_t count = std::min(block, records - first);
        std::uint8_t* const at = output + first * record;
        if (output != input.data()) {
            std::memcpy(at, input.data() + first * record, count * record);
        }
        std::size_t offset = 0;
        for (const ply::PropertyLayout& property : properties) {
            switch (property.size) {
                case 2:
                    reverse_runs_in_place<std::uint16_t>(at + offset, count, record,
                                                         property.repeat);
                    break;
                case 4:
                    reverse_runs_in_place<std::uint32_t>(at + offset, count, record,
                                                         property.repeat);
                    break;
                case 8:
                    reverse_runs_in_place<std::uint64_t>(at + offset, count, record,
                                                         property.repeat);
                    break;
                default:
                    break;  // bytes stay as they are
            }
            offset += std::size_t{property.size} * property.repeat;
        }
    }
    const std::size_t last = bytes - record;
    std::size_t offset = 0;
    for (const ply::PropertyLayout& property : properties) {
        const std::size_t run = std::size_t{property.size} * property.repeat;
        converted.seen.last_value[size_class(property.size)] =
            static_cast<std::int64_t>(last + offset + run - property.size);
        offset += run;
    }
    converted.records = static_cast<std::int64_t>(records);
    converted.bytes = bytes;
    return converted;
}

// Where a record with lists that starts at `at` ends, by its counts: none
// when it goes on past the input.
std::optional<std::size_t> listed_record_end(std::span<const ply::PropertyLayout> properties,
                                             std::span<const std::uint8_t> input, std::size_t at,
                                             bool input_is_big_endian) {
    const std::size_t real = input.size();
    std::size_t p = at;
    for (const ply::PropertyLayout& property : properties) {
        if (!property.is_list) {
            const std::size_t bytes = std::size_t{property.size} * property.repeat;
            if (real - p < bytes) {
                return std::nullopt;
            }
            p += bytes;
            continue;
        }
        if (real - p < property.count_size) {
            return std::nullopt;
        }
        const ListCount count = read_list_count(input.data() + p, property.count_size,
                                                property.count_signed, input_is_big_endian);
        p += property.count_size;
        if (count.items > (real - p) / property.size) {
            return std::nullopt;
        }
        p += static_cast<std::size_t>(count.items) * property.size;
    }
    return p;
}

// Records with lists, one at a time: each ends where its counts say, and is
// converted only once it is known to lie whole in the input, which may be
// the output itself.
ConvertedRecords convert_listed_records(std::span<const ply::PropertyLayout> properties,
                                        std::span<const std::uint8_t> input, std::uint8_t* output,
                                        std::int64_t most, bool input_is_big_endian) {
    ConvertedRecords converted;
    RecordSeen& seen = converted.seen;
    const std::uint8_t* const in = input.data();
    std::size_t at = 0;
    while (converted.records < most && at < input.size()) {
        if (!listed_record_end(properties, input, at, input_is_big_endian)) {
            break;  // the record goes on past the block or the input
        }
        std::size_t p = at;
        for (const ply::PropertyLayout& property : properties) {
            if (!property.is_list) {
                const std::size_t bytes = std::size_t{property.size} * property.repeat;
                reverse_any(in + p, output + p, property.repeat, property.size);
                seen.last_value[size_class(property.size)] =
                    static_cast<std::int64_t>(p + bytes - property.size);
                p += bytes;
                continue;
            }
            const ListCount count = read_list_count(in + p, property.count_size,
                                                    property.count_signed, input_is_big_endian);
            reverse_any(in + p, output + p, 1, property.count_size);
            seen.last_value[size_class(property.count_size)] = static_cast<std::int64_t>(p);
            p += property.count_size;
            seen.counted = true;
            seen.last_count = count.items;
            seen.negative_count = seen.negative_count || count.negative;
            const auto items = static_cast<std::size_t>(count.items);
            if (items > 0) {
                reverse_any(in + p, output + p, items, property.size);
                seen.last_value[size_class(property.size)] =
                    static_cast<std::int64_t>(p + (items - 1) * property.size);
                p += items * property.size;
            }
        }
        at = p;
        ++converted.records;
    }
    converted.bytes = at;
    return converted;
}

// Records of one list and nothing else (faces, mostly), with the count's
// and the items' sizes known to the compiler. Runs of records whose count
// bytes are all the same (every face a triangle, say) lie at one stride:
// they are found by comparing counts at that stride, which waits on no
// load, and converted as records of one size.
template <typename Count, typename Item>
ConvertedRecords convert_list_records(const ply::PropertyLayout& list,
                                      std::span<const std::uint8_t> input, std::uint8_t* output,
                                      std::int64_t most, bool input_is_big_endian) {
    ConvertedRecords converted;
    RecordSeen& seen = converted.seen;
    const std::uint8_t* const in = input.data();
    const std::size_t real = input.size();
    constexpr auto sign_bit = static_cast<Count>(Count{1} << (8 * sizeof(Count) - 1));
    std::size_t at = 0;
    std::size_t last_count_at = 0;
    std::size_t last_item_at = 0;
    bool any_item = false;
    std::uint64_t last_items = 0;
    std::int64_t records = 0;
    while (records < most && real - at >= sizeof(Count)) {
        Count bytes;  // the count's bytes as they lie
        std::memcpy(&bytes, in + at, sizeof(Count));
        // In the host's order, which is little-endian.
        const Count count = input_is_big_endian ? swapped(bytes) : bytes;
        const bool negative = list.count_signed && (count & sign_bit) != 0;
        const std::uint64_t items = negative ? 0 : count;
        if (items > (real - at - sizeof(Count)) / sizeof(Item)) {
            break;  // the record goes on past the block or the input
        }
        // This record and those after it with the same count bytes.
        const std::size_t record = sizeof(Count) + static_cast<std::size_t>(items) * sizeof(Item);
        const std::size_t fit = (real - at) / record;
        const std::size_t limit = most - records < static_cast<std::int64_t>(fit)
                                      ? static_cast<std::size_t>(most - records)
                                      : fit;
        std::size_t run = 1;
        for (const std::uint8_t* next = in + at + record; run < limit; ++run, next += record) {
            Count next_bytes;
            std::memcpy(&next_bytes, next, sizeof(Count));
            if (next_bytes != bytes) {
                break;
            }
        }
        const std::size_t block = std::max<std::size_t>(copied_block / record, 1);
        for (std::size_t first = 0; first < run; first += block) {
            const std::size_t count = std::min(block, run - first);
            const std::size_t from = at + first * record;
            if (output != in) {
                std::memcpy(output + from, in + from, count * record);
            }
            if constexpr (sizeof(Count) > 1) {
                reverse_runs_in_place<Count>(output + from, count, record, 1);
            }
            if constexpr (sizeof(Item) > 1) {
                reverse_runs_in_place<Item>(output + from + sizeof(Count), count, record,
                                            static_cast<std::size_t>(items));
            }
        }
        seen.negative_count = seen.negative_count || negative;
        at += run * record;
        last_count_at = at - record;
        if (items > 0) {
            any_item = true;
            last_item_at = at - sizeof(Item);
        }
        last_items = items;
        records += static_cast<std::int64_t>(run);
    }
    if (records > 0) {
        seen.counted = true;
        seen.last_count = last_items;
        // Written in this order, so that a count and items of one size
        // leave the later of the two.
        seen.last_value[size_class(sizeof(Count))] = static_cast<std::int64_t>(last_count_at);
        if (any_item) {
            auto& item_class = seen.last_value[size_class(sizeof(Item))];
            item_class = std::max(item_class, static_cast<std::int64_t>(last_item_at));
        }
    }
    converted.records = records;
    converted.bytes = at;
    return converted;
}

template <typename Count>
ConvertedRecords convert_list_records_by_item(const ply::PropertyLayout& list,
                                              std::span<const std::uint8_t> input,
                                              std::uint8_t* output, std::int64_t most,
                                              bool input_is_big_endian) {
    switch (list.size) {
        case 1:
            return convert_list_records<Count, std::uint8_t>(list, input, output, most,
                                                             input_is_big_endian);
        case 2:
            return convert_list_records<Count, std::uint16_t>(list, input, output, most,
                                                              input_is_big_endian);
        case 4:
            return convert_list_records<Count, std::uint32_t>(list, input, output, most,
                                                              input_is_big_endian);
        default:
            return convert_list_records<Count, std::uint64_t>(list, input, output, most,
                                                              input_is_big_endian);
    }
}

}  // namespace

int size_class(unsigned size) {
    switch (size) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        default:
            return 3;
    }
}

void reverse_values(const std::uint8_t* input, std::uint8_t* output, std::size_t count,
                    unsigned size) {
    reverse_any(input, output, count, size);
}

ConvertedRecords convert_records(std::span<const ply::PropertyLayout> properties,
                                 std::span<const std::uint8_t> input, std::uint8_t* output,
                                 std::int64_t most, bool input_is_big_endian) {
    if (properties.size() == 1 && properties[0].is_list) {
        switch (properties[0].count_size) {
            case 1:
                return convert_list_records_by_item<std::uint8_t>(properties[0], input, output,
                                                                  most, input_is_big_endian);
            case 2:
                return convert_list_records_by_item<std::uint16_t>(properties[0], input, output,
                                                                   most, input_is_big_endian);
            default:
                return convert_list_records_by_item<std::uint32_t>(properties[0], input, output,
                                                                   most, input_is_big_endian);
        }
    }
    if (ply::has_lists(properties)) {
        return convert_listed_records(properties, input, output, most, input_is_big_endian);
    }
    return convert_sized_records(properties, input, output, most);
}

}  // namespace plyswap::codec
