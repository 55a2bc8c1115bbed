// What the checker looks at in the values themselves: x, y and z of the
// vertices that are no finite numbers; the vertex indices of faces (a list
// named vertex_indices or vertex_index) and of edges (vertex1, vertex2)
// outside the vertices there are; negative list counts. Each is counted,
// with the first record and where it lies.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/number_text.h"
#include "ply/record_layout.h"

namespace plyswap::check {

enum class Inspection : std::uint8_t { none, coordinate, vertex_index };

// The rules the values are looked at by: a coordinate that is no finite
// number, an index outside [0, vertices). Inline: they are asked of every
// value a text check reads.
inline bool is_finite(const codec::Number& value) {
    return value.type == ply::ValueType::float32 ? std::isfinite(value.single)
                                                 : std::isfinite(value.real);
}
inline bool outside_vertices(const codec::Number& index, std::int64_t vertices) {
    return index.integer < 0 || index.integer >= vertices;
}

struct Tally {
    std::uint64_t count = 0;
    std::int64_t first_record = -1;
    std::uint64_t first_position = 0;  // byte offset, or line of text
    std::int64_t last_record = -1;

    void note(std::int64_t record, std::uint64_t position) {
        if (count++ == 0) {
            first_record = record;
            first_position = position;
        }
        last_record = record;
    }
    // Adds what was counted over later records.
    void take(const Tally& later) {
        if (later.count == 0) {
            return;
        }
        if (count == 0) {
            first_record = later.first_record;
            first_position = later.first_position;
        }
        count += later.count;
        last_record = later.last_record;
    }
};

// What was found in the values, and which values are looked at. Kept small
// whatever the layout: a byte for each field of an element that has values
// to look at; a tally for each element and kind of finding, for the first
// elements that have any (enough for the findings a report keeps), and past
// them only how many elements had each kind.
class Inspections {
public:
    enum class Kind : std::uint8_t { negative_count, out_of_range, non_finite };
    static constexpr std::size_t kinds = 3;

    // `detailed`: elements with findings whose tallies are kept.
    explicit Inspections(const ply::RecordLayout& layout, std::size_t detailed = SIZE_MAX);

    // What field `field` (counted within its element) of element `element`
    // (counted in the layout) is looked at for; for a list, its items.
    Inspection of(std::size_t element, std::size_t field) const {
        const std::span<const Inspection> fields = fields_of(element);
        return fields.empty() ? Inspection::none : fields[field];
    }
    // The same for each field of the element; empty when none is looked at.
    std::span<const Inspection> fields_of(std::size_t element) const;
    bool any_in(std::size_t element) const { return !fields_of(element).empty(); }
    // The vertices there are, when an element names them.
    bool knows_vertices() const { return vertices_ >= 0; }

    void coordinate(std::size_t element, std::int64_t record, std::uint64_t position,
                    const codec::Number& value);
    void vertex_index(std::size_t element, std::int64_t record, std::uint64_t position,
                      const codec::Number& value);
    void negative_count(std::size_t element, std::int64_t record, std::uint64_t position);
    // What was counted elsewhere over the element's next records.
    void take(std::size_t element, const Tally& non_finite, const Tally& out_of_range);
    // What another's findings were over the records after these (every
    // tally of it kept), as though they had been found here.
    void take(const Inspections& later);
    // Forgets every finding, keeping what is looked at.
    void clear();

    // A kind of finding in one element (empty when there was none), for the
    // elements whose tallies are kept.
    struct Found {
        std::uint32_t element = 0;
        Kind kind = Kind::negative_count;
        Tally tally;
    };
    // Those kept, by element, and in each element in the order of `Kind`.
    std::vector<Found> found() const;
    Tally tally(std::size_t element, Kind kind) const;
    // Elements past those kept that had findings of `kind`.
    std::uint64_t more(Kind kind) const { return more_[static_cast<std::size_t>(kind)]; }
    std::int64_t vertices() const { return vertices_; }

private:
    // The tally to add to, or none when the element is past those kept.
    Tally* tally_for(std::size_t element, Kind kind);

    // The elements with values to look at, in order, each with where its
    // fields' bytes begin in `by_field_`.
    struct Looked {
        std::uint32_t element;
        std::uint32_t first;
        std::uint32_t count;
    };
    std::vector<Looked> looked_;
    std::vector<Inspection> by_field_;
    std::int64_t vertices_ = -1;
    std::size_t detailed_;
    // Findings arrive element by element: the tallies of the first elements
    // with any, in the order they came; past them, the kinds the last
    // element had, and how many elements had each.
    std::vector<Found> found_;
    std::size_t elements_found_ = 0;
    std::size_t past_element_ = SIZE_MAX;
    std::uint8_t past_kinds_ = 0;
    std::uint64_t more_[kinds] = {};
};

}  // namespace plyswap::check
