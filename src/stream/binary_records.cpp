#include "stream/binary_records.h"

#include <algorithm>
#include <cstring>

#include "codec/list_count.h"
#include "codec/record_conversion.h"

namespace plyswap::stream {

namespace {

class BinarySwap {
public:
    BinarySwap(bool input_is_big_endian, InputWindow& input, OutputWindow& output)
        : big_(input_is_big_endian), in_(input), out_(output) {}

    // False when the pass must stop: a failure, or a value the input does
    // not hold whole where that ends the pass.
    bool element(std::span<const ply::PropertyLayout> properties, std::int64_t records,
                 ply::ShortRecords rule) {
        rule_ = rule;
        std::int64_t remaining = records;
        while (remaining > 0) {
            remaining -= in_place(properties, remaining);
            if (in_.failure() || out_.failed()) {
                outcome_.stopped = true;
                return false;
            }
            if (remaining == 0) {
                break;
            }
            // Reads stay large: the buffer is topped up once half used.
            if (in_.size() < in_.capacity() / 2 && !in_.ended()) {
                in_.fill();
            }
            const std::size_t chunk = std::min(in_.size(), out_.capacity());
            if (chunk > 0) {
                const codec::ConvertedRecords converted = codec::convert_records(
                    properties, in_.bytes().first(chunk), out_.room(chunk), remaining, big_);
                if (converted.records > 0) {
                    out_.advance(converted.bytes);
                    in_.consume(converted.bytes);
                    remaining -= converted.records;
                    outcome_.negative_list_count =
                        outcome_.negative_list_count || converted.seen.negative_count;
                    continue;
                }
            }
            if (!in_.ended() && in_.size() < in_.capacity()) {
                in_.fill();
                continue;
            }
            // Not one whole record held: a record longer than the buffer, or
            // the input ends inside this one or before it.
            if (in_.size() == 0 && in_.ended()) {
                if (in_.failure()) {
                    outcome_.stopped = true;
                    return false;
                }
                const bool ended_before = outcome_.input_ended_early;
                const bool go_on = at_end(properties, remaining);
                note_cut(ended_before, records - remaining);
                return go_on;
            }
            const bool ended_before = outcome_.input_ended_early;
            if (!record_by_values(properties)) {
                note_cut(ended_before, records - remaining);
                return false;
            }
            note_cut(ended_before, records - remaining);
            --remaining;
        }
        return true;
    }

    RecordsOutcome outcome() const { return outcome_; }
    // The element walked now, by its place in the layout.
    void set_element(std::size_t index) { element_ = index; }

private:
    // Records read straight into the output's buffer and converted where
    // they lie, so each byte is copied only by the read and the write: as
    // many as come whole, up to `most`. Bytes of a record not yet whole go
    // back to the input window, where the rest of the pass finds them.
    std::int64_t in_place(std::span<const ply::PropertyLayout> properties, std::int64_t most) {
        // What the window holds comes first. Bytes seen in place are
        // converted from where they lie instead.
        const std::size_t capacity = out_.capacity();
        if (in_.in_place() || in_.size() > capacity) {
            return 0;
        }
        std::size_t kept = in_.size();
        out_.make_room(0, kept);
        std::memcpy(out_.free_room().data(), in_.bytes().data(), kept);
        in_.consume(kept);
        std::int64_t converted_records = 0;
        while (converted_records < most && !out_.failed()) {
            // Reads stay large: the buffer is handed over once half full.
            out_.make_room(kept, capacity / 2);
            const std::span<std::uint8_t> room = out_.free_room();
            const std::size_t read = in_.read_around(room.subspan(kept));
            const std::size_t held = kept + read;
            const codec::ConvertedRecords converted = codec::convert_records(
                properties, room.first(held), room.data(), most - converted_records, big_);
            out_.advance(converted.bytes);
            kept = held - converted.bytes;
            converted_records += converted.records;
            outcome_.negative_list_count =
                outcome_.negative_list_count || converted.seen.negative_count;
            if (converted.records == 0 && read == 0) {
                break;  // the input's end, or a record longer than the buffer
            }
        }
        in_.put_back({out_.free_room().data(), kept});
        return converted_records;
    }

    // The first time the input is found ended, `whole` records of the
    // element were held whole.
    void note_cut(bool ended_before, std::int64_t whole) {
        if (!ended_before && outcome_.input_ended_early) {
            outcome_.cut_element = element_;
            outcome_.whole_records = whole;
        }
    }

    // The input has ended before these records.
    bool at_end(std::span<const ply::PropertyLayout> properties, std::int64_t remaining) {
        outcome_.input_ended_early = true;
        switch (rule_) {
            case ply::ShortRecords::zero_fill: {
                // Every value reads as zero, every list as empty.
                std::uint64_t bytes = static_cast<std::uint64_t>(remaining) *
                                      ply::bytes_without_list_items(properties);
                while (bytes > 0) {
                    const std::size_t part =
                        static_cast<std::size_t>(std::min<std::uint64_t>(bytes, out_.capacity()));
                    std::memset(out_.room(part), 0, part);
                    out_.advance(part);
                    bytes -= part;
                }
                return true;
            }
            case ply::ShortRecords::end_element_at_record:
                return true;  // the element ends; the next one begins here
            case ply::ShortRecords::stop_before_value:
                break;
        }
        return false;
    }

    bool record_by_values(std::span<const ply::PropertyLayout> properties) {
        for (const ply::PropertyLayout& property : properties) {
            if (!property.is_list) {
                if (!values(property.size, property.repeat)) {
                    return false;
                }
                continue;
            }
            std::uint8_t count_bytes[4] = {};
            if (!value(property.count_size, count_bytes)) {
                return false;
            }
            const codec::ListCount count = codec::read_list_count(count_bytes, property.count_size,
                                                                  property.count_signed, big_);
            outcome_.negative_list_count = outcome_.negative_list_count || count.negative;
            if (!values(property.size, count.items)) {
                return false;
            }
        }
        return true;
    }

    // One value, its input bytes left in `raw`. False when it is not whole
    // and that stops the record.
    bool value(unsigned size, std::uint8_t* raw) {
        if (!in_.ensure(size)) {
            if (in_.failure()) {
                outcome_.stopped = true;
                return false;
            }
            outcome_.input_ended_early = true;
            if (rule_ == ply::ShortRecords::stop_before_value) {
                return false;
            }
            // What the input holds of it, then zeros.
            const std::size_t held = in_.size();
            std::memset(raw, 0, size);
            std::memcpy(raw, in_.bytes().data(), held);
            in_.consume(held);
            codec::reverse_values(raw, out_.room(size), 1, size);
            out_.advance(size);
            return true;
        }
        std::memcpy(raw, in_.bytes().data(), size);
        codec::reverse_values(in_.bytes().data(), out_.room(size), 1, size);
        out_.advance(size);
        in_.consume(size);
        return true;
    }

    // `count` values of `size` bytes, as many at a time as the buffers hold.
    bool values(unsigned size, std::uint64_t count) {
        while (count > 0) {
            if (out_.failed()) {
                outcome_.stopped = true;
                return false;
            }
            if (in_.size() < size) {
                std::uint8_t raw[8];
                if (!value(size, raw)) {
                    return false;
                }
                --count;
                continue;
            }
            const std::size_t fit = std::min(in_.size(), out_.capacity()) / size;
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, fit));
            codec::reverse_values(in_.bytes().data(), out_.room(take * size), take, size);
            out_.advance(take * size);
            in_.consume(take * size);
            count -= take;
            if (in_.size() < in_.capacity() / 2 && !in_.ended()) {
                in_.fill();
            }
        }
        return true;
    }

    bool big_;
    InputWindow& in_;
    OutputWindow& out_;
    ply::ShortRecords rule_ = ply::ShortRecords::stop_before_value;
    RecordsOutcome outcome_;
    std::size_t element_ = 0;
};

}  // namespace

RecordsOutcome swap_binary_records(const ply::RecordLayout& layout, bool input_is_big_endian,
                                   InputWindow& input, OutputWindow& output) {
    BinarySwap swap(input_is_big_endian, input, output);
    for (const ply::ElementLayout& element : layout.elements) {
        if (element.property_count == 0) {
            continue;  // its records hold no byte
        }
        swap.set_element(static_cast<std::size_t>(&element - layout.elements.data()));
        if (!swap.element(layout.properties_of(element), element.records, element.short_records)) {
            break;
        }
    }
    return swap.outcome();
}

}  // namespace plyswap::stream
