// The records of a declared layout walked value by value, from a source that
// reads them (binary of either byte order, or text) to a sink that writes or
// checks them: one record after another, each property's value, a list's
// count and then that many items. Records of no property hold nothing in
// either encoding and are passed over.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

#include "codec/number_text.h"
#include "ply/record_layout.h"

namespace plyswap::codec {

enum class WalkEnd : std::uint8_t {
    complete,     // every record declared
    input_ended,  // the input ended before the last record
    stopped,      // the source refused a value, or a read or write failed
};

// Where the walk stands, for sources to say where a value was.
struct WalkPlace {
    const ply::RecordLayout* layout = nullptr;  // what the names are read from
    const ply::ElementLayout* element = nullptr;
    std::int64_t record = 0;  // counted from 0
    const ply::FieldLayout* field = nullptr;
    std::uint64_t item = 0;  // within a list, counted from 0
    bool in_list = false;    // reading an item, not a scalar or a count
};

// Where a walk that ended early stopped: the element (its place in the
// layout) and how many of its records it had walked whole.
struct WalkCut {
    std::size_t element = 0;
    std::int64_t whole_records = 0;
};

// What the walk saw on the way.
struct WalkNotes {
    bool negative_list_count = false;
    std::optional<WalkCut> cut;  // set when the input ended before the last record
};

// Records are counted through the whole body, over the elements that have
// properties: the walk may cover a part of them.
struct RecordRange {
    std::int64_t first = 0;
    std::int64_t count = std::numeric_limits<std::int64_t>::max();
    // Where to start looking for the first: an element at or before it,
    // and the records of the elements before that one. A walk taken up
    // again and again over a header of many elements need not pass them
    // all each time.
    std::size_t from_element = 0;
    std::int64_t records_before = 0;
};

// Source: begin_record(place), value(place, type, number), end_record(place),
//   each returning a WalkEnd (complete to go on).
// Sink: begin_record(place), value(place, number), end_record(place),
//   abandon_record() when the input ends inside a record. A sink's value()
//   may return a WalkEnd too: anything but complete stops the walk there.

// Gives a value to the sink; false when the sink stops the walk.
template <typename Sink>
bool give(Sink& sink, const WalkPlace& place, const Number& number) {
    if constexpr (std::is_same_v<decltype(sink.value(place, number)), WalkEnd>) {
        return sink.value(place, number) == WalkEnd::complete;
    } else {
        sink.value(place, number);
        return true;
    }
}
template <typename Source, typename Sink>
WalkEnd walk_records(const ply::RecordLayout& layout, Source& source, Sink& sink, WalkNotes& notes,
                     RecordRange range = {}) {
    WalkPlace place;
    place.layout = &layout;
    // An early end of the input is noted with where it left the walk.
    const auto stop = [&](WalkEnd end) {
        if (end == WalkEnd::input_ended) {
            notes.cut = WalkCut{static_cast<std::size_t>(place.element - layout.elements.data()),
                                place.record};
        }
        return end;
    };
    std::int64_t skip = range.first - range.records_before;
    std::int64_t left = range.count;
    for (const ply::ElementLayout& element :
         std::span<const ply::ElementLayout>(layout.elements).subspan(range.from_element)) {
        if (element.field_count == 0 || skip >= element.records) {
            skip -= element.field_count == 0 ? 0 : element.records;
            continue;
        }
        place.element = &element;
        const auto fields = layout.fields_of(element);
        for (std::int64_t record = skip; record < element.records; ++record) {
            if (left-- == 0) {
                return WalkEnd::complete;
            }
            place.record = record;
            place.field = nullptr;
            place.in_list = false;
            WalkEnd end = source.begin_record(place);
            if (end != WalkEnd::complete) {
                return stop(end);
            }
            sink.begin_record(place);
            for (const ply::FieldLayout& field : fields) {
                place.field = &field;
                place.in_list = false;
                Number number;
                end = source.value(place, field.is_list ? field.count_type : field.value_type,
                                   number);
                if (end != WalkEnd::complete) {
                    sink.abandon_record();
                    return stop(end);
                }
                if (!give(sink, place, number)) {
                    sink.abandon_record();
                    return WalkEnd::stopped;
                }
                if (!field.is_list) {
                    continue;
                }
                // A negative count of a signed type means no items.
                notes.negative_list_count = notes.negative_list_count || number.integer < 0;
                const std::uint64_t items =
                    number.integer > 0 ? static_cast<std::uint64_t>(number.integer) : 0;
                place.in_list = true;
                for (std::uint64_t item = 0; item < items; ++item) {
                    place.item = item;
                    end = source.value(place, field.value_type, number);
                    if (end != WalkEnd::complete) {
                        sink.abandon_record();
                        return stop(end);
                    }
                    if (!give(sink, place, number)) {
                        sink.abandon_record();
                        return WalkEnd::stopped;
                    }
                }
            }
            place.field = nullptr;
            place.in_list = false;
            end = source.end_record(place);
            if (end != WalkEnd::complete) {
                sink.abandon_record();
                return stop(end);
            }
            sink.end_record(place);
        }
        skip = 0;
    }
    return WalkEnd::complete;
}

// Records of the elements that have properties, in all.
// (As many as an int64 holds, when there are more.)
inline std::int64_t walked_records(const ply::RecordLayout& layout) {
    std::int64_t records = 0;
    for (const ply::ElementLayout& element : layout.elements) {
        if (element.field_count > 0 && __builtin_add_overflow(records, element.records, &records)) {
            return std::numeric_limits<std::int64_t>::max();
        }
    }
    return records;
}

}  // namespace plyswap::codec
