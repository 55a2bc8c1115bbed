// What the checker looks at in the values themselves: x, y and z of the
// vertices that are no finite numbers; the vertex indices of faces (a list
// named vertex_indices or vertex_index) and of edges (vertex1, vertex2)
// outside the vertices there are; negative list counts. Each is counted,
// with the first record and where it lies.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/number_text.h"
#include "conversion/record_layout.h"

namespace plyswap::conversion {

enum class Inspection : std::uint8_t { none, coordinate, vertex_index };

// The rules the values are looked at by: a coordinate that is no finite
// number, an index outside [0, vertices).
bool is_finite(const Number& value);
bool outside_vertices(const Number& index, std::int64_t vertices);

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

class Inspections {
public:
    explicit Inspections(const RecordLayout& layout);

    // What field `field` (counted within its element) of element `element`
    // (counted in the layout) is looked at for; for a list, its items.
    Inspection of(std::size_t element, std::size_t field) const {
        return by_element_[element].empty() ? Inspection::none : by_element_[element][field];
    }
    bool any_in(std::size_t element) const { return !by_element_[element].empty(); }
    // The vertices there are, when an element names them.
    bool knows_vertices() const { return vertices_ >= 0; }

    void coordinate(std::size_t element, std::int64_t record, std::uint64_t position,
                    const Number& value);
    void vertex_index(std::size_t element, std::int64_t record, std::uint64_t position,
                      const Number& value);
    void negative_count(std::size_t element, std::int64_t record, std::uint64_t position);
    // What was counted elsewhere over the element's next records.
    void take(std::size_t element, const Tally& non_finite, const Tally& out_of_range) {
        non_finite_[element].take(non_finite);
        out_of_range_[element].take(out_of_range);
    }

    // Per element of the layout.
    const std::vector<Tally>& non_finite() const { return non_finite_; }
    const std::vector<Tally>& out_of_range() const { return out_of_range_; }
    const std::vector<Tally>& negative_counts() const { return negative_counts_; }
    std::int64_t vertices() const { return vertices_; }

private:
    std::vector<std::vector<Inspection>> by_element_;
    std::int64_t vertices_ = -1;
    std::vector<Tally> non_finite_;
    std::vector<Tally> out_of_range_;
    std::vector<Tally> negative_counts_;
};

}  // namespace plyswap::conversion
