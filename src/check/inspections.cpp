/*
 * Decides from the layout which fields need their values looked at, then collects what is found by
 * element and kind. The constructor builds a compact table that `fields_of` searches; the methods
 * that record or merge findings go through `tally_for`, which gives a tally or, past the detailed
 * elements, only counts the element. Records must come, and tallies be merged, in record order,
 * because a tally takes its first and last record from the order of the calls.
 */
#include "check/inspections.h"
#include "ply/vertex_indices.h"

#include <algorithm>
#include <cmath>

namespace plyswap::check {

namespace {

bool is_real(ply::ValueType type) {
    return type == ply::ValueType::float32 || type == ply::ValueType::float64;
}

Inspection inspection_of(std::string_view element, const ply::FieldLayout& field,
                         std::string_view name) {
    if (field.name_cut) {
        return Inspection::none;
    }
    if (element == "vertex" && !field.is_list && is_real(field.value_type) &&
        (name == "x" || name == "y" || name == "z")) {
        return Inspection::coordinate;
    }
    // Only integer fields qualify, as the range test reads the number's `integer` member.
    if (ply::is_integer(field.value_type) &&
        ply::index_field(element, name, field.is_list) != ply::IndexField::none) {
        return Inspection::vertex_index;
    }
    return Inspection::none;
}

}  // namespace

Inspections::Inspections(const ply::RecordLayout& layout, std::size_t detailed)
    : detailed_(detailed) {
    // The vertex count is found in a pass of its own, since faces may be declared before the
    // vertices. The first `vertex` element decides; if it has no records the count is 0 and every
    // index is out of range.
    for (const ply::ElementLayout& element : layout.elements) {
        if (layout.name_of(element) == "vertex" && vertices_ < 0) {
            vertices_ = element.records;
        }
    }
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const ply::ElementLayout& element = layout.elements[e];
        const auto fields = layout.fields_of(element);
        const std::size_t first = by_field_.size();
        bool any = false;
        for (const ply::FieldLayout& field : fields) {
            Inspection inspection =
                inspection_of(layout.name_of(element), field, layout.name_of(field));
            if (inspection == Inspection::vertex_index && vertices_ < 0) {
                inspection = Inspection::none;  // no vertices to index
            }
            any = any || inspection != Inspection::none;
            by_field_.push_back(inspection);
        }
        if (any) {
            looked_.push_back({static_cast<std::uint32_t>(e), static_cast<std::uint32_t>(first),
                               static_cast<std::uint32_t>(fields.size())});
        } else {
            // An element with nothing to look at gives its bytes back and gets no `looked_` entry,
            // which is how `fields_of` comes to return an empty span.
            by_field_.resize(first);
        }
    }
    by_field_.shrink_to_fit();
    looked_.shrink_to_fit();
}

std::span<const Inspection> Inspections::fields_of(std::size_t element) const {
    // The binary search relies on the constructor adding entries in rising element order.
    const auto at =
        std::lower_bound(looked_.begin(), looked_.end(), element,
                         [](const Looked& looked, std::size_t e) { return looked.element < e; });
    if (at == looked_.end() || at->element != element) {
        return {};
    }
    return std::span<const Inspection>(by_field_).subspan(at->first, at->count);
}

// Finds the tally or makes it. The pointer leads into `found_`, so it must be used before the next
// call, which may insert and move the entries.
Tally* Inspections::tally_for(std::size_t element, Kind kind) {
    // The element's tallies lie at the end, findings coming in its order.
    for (std::size_t i = found_.size(); i-- > 0 && found_[i].element >= element;) {
        if (found_[i].element == element && found_[i].kind == kind) {
            return &found_[i].tally;
        }
    }
    // An element that already has a tally may add further kinds without using up another of the
    // `detailed_` places. With `detailed_` 2 and findings in elements 0, 3 and 5, the first two
    // keep tallies and 5 is only counted.
    const bool known = !found_.empty() && found_.back().element == element;
    if (known || elements_found_ < detailed_) {
        if (!known) {
            ++elements_found_;
        }
        // Kept in the order of the elements, should one come out of turn.
        const auto at =
            std::upper_bound(found_.begin(), found_.end(), element,
                             [](std::size_t e, const Found& found) { return e < found.element; });
        return &found_.insert(at, Found{static_cast<std::uint32_t>(element), kind, {}})->tally;
    }
    // Only the latest element past the limit is remembered, so counting each element once per kind
    // depends on its findings coming together.
    if (element != past_element_) {
        past_element_ = element;
        past_kinds_ = 0;
    }
    // One bit for each kind: 1, 2 and 4.
    const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
    if ((past_kinds_ & bit) == 0) {
        past_kinds_ |= bit;
        ++more_[static_cast<std::size_t>(kind)];
    }
    return nullptr;
}

void Inspections::coordinate(std::size_t element, std::int64_t record, std::uint64_t position,
                             const codec::Number& value) {
    if (is_finite(value)) {
        return;
    }
    // A vertex counts once, however many of its coordinates are off.
    Tally* tally = tally_for(element, Kind::non_finite);
    // If x and z of record 7 are both off, the first call sets `last_record` to 7 and the second
    // is passed over. It starts at -1, so record 0 is counted too.
    if (tally != nullptr && tally->last_record != record) {
        tally->note(record, position);
    }
}

void Inspections::vertex_index(std::size_t element, std::int64_t record, std::uint64_t position,
                               const codec::Number& value) {
    // With 8 vertices, 7 passes while 8 and -1 are noted. Each bad index counts, so one face can
    // add several.
    if (outside_vertices(value, vertices_)) {
        if (Tally* tally = tally_for(element, Kind::out_of_range)) {
            tally->note(record, position);
        }
    }
}

void Inspections::negative_count(std::size_t element, std::int64_t record, std::uint64_t position) {
    if (Tally* tally = tally_for(element, Kind::negative_count)) {
        tally->note(record, position);
    }
}

void Inspections::take(std::size_t element, const Tally& non_finite, const Tally& out_of_range) {
    // The count is tested first because asking for a tally creates it, and could use up a detailed
    // place for an element without findings.
    if (non_finite.count > 0) {
        if (Tally* tally = tally_for(element, Kind::non_finite)) {
            tally->take(non_finite);
        }
    }
    if (out_of_range.count > 0) {
        if (Tally* tally = tally_for(element, Kind::out_of_range)) {
            tally->take(out_of_range);
        }
    }
}

void Inspections::take(const Inspections& later) {
    // This object's own limit decides whether a merged tally is kept or its element only counted.
    for (const Found& found : later.found_) {
        if (Tally* tally = tally_for(found.element, found.kind)) {
            tally->take(found.tally);
        }
    }
}

void Inspections::clear() {
    found_.clear();
    elements_found_ = 0;
    // No element has this number, so the next one past the limit starts with no kinds seen.
    past_element_ = SIZE_MAX;
    past_kinds_ = 0;
    std::fill(std::begin(more_), std::end(more_), 0);
}

std::vector<Inspections::Found> Inspections::found() const {
    std::vector<Found> found = found_;
    // Within an element the tallies lie in the order their kinds first turned up, so a copy is
    // sorted by kind as well.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.element != b.element ? a.element < b.element : a.kind < b.kind;
    });
    return found;
}

Tally Inspections::tally(std::size_t element, Kind kind) const {
    for (const Found& found : found_) {
        if (found.element == element && found.kind == kind) {
            return found.tally;
        }
    }
    // A count of 0 stands both for no findings and for an element past those kept.
    return {};
}

}  // namespace plyswap::check
