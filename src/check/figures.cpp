/*
 * Gathers and merges figures per property, list and element, and hands them out again as plain
 * structs. The Figures constructor lays out its tables from the layout; single values, counts and
 * records, or whole batches through take, then add to them. What few fields or elements need sits
 * in side tables, reached through index tables in which `none` marks a missing entry. Figures
 * gathered over different records can be joined as long as they share a layout, because places by
 * field, element and list then match.
 */
#include "check/figures.h"

#include <algorithm>
#include <cmath>

namespace plyswap::check {

namespace {

// The earlier of two first records, -1 being none.
std::int64_t earlier(std::int64_t a, std::int64_t b) {
    // With -1 as none a plain minimum would let "none" win: earlier(-1, 7) and earlier(7, -1) are
    // both 7, and earlier(7, 4) is 4.
    if (a < 0) {
        return b;
    }
    return b < 0 ? a : std::min(a, b);
}

}  // namespace

void ValueFigures::note_nan(std::int64_t record) {
    ++values;
    // The first NaN has to replace the -1, which no record number is below; after that the lower
    // record wins, so records may come in any order.
    if (nan++ == 0 || record < first_nan) {
        first_nan = record;
    }
}

void ValueFigures::note_infinite(std::int64_t record) {
    ++values;
    if (infinite++ == 0 || record < first_infinite) {
        first_infinite = record;
    }
}

// Figures that have seen nothing change nothing here: their extremes are +inf and -inf, their sums
// 0 and their first records -1.
void ValueFigures::take(const ValueFigures& other) {
    values += other.values;
    smallest = std::min(smallest, other.smallest);
    largest = std::max(largest, other.largest);
    sum += other.sum;
    nan += other.nan;
    infinite += other.infinite;
    first_nan = earlier(first_nan, other.first_nan);
    first_infinite = earlier(first_infinite, other.first_infinite);
}

// A count of 3 with how_many 10 adds 10 to both `lists` and `triangles`. Zero and negative counts
// go to `others`, and take part in the smallest and largest as well.
void CountFigures::note(std::int64_t count, std::uint64_t how_many) {
    lists += how_many;
    smallest = std::min(smallest, count);
    largest = std::max(largest, count);
    (count == 3 ? triangles : count == 4 ? quads : others) += how_many;
}

void CountFigures::take(const CountFigures& other) {
    lists += other.lists;
    smallest = std::min(smallest, other.smallest);
    largest = std::max(largest, other.largest);
    triangles += other.triangles;
    quads += other.quads;
    others += other.others;
}

void ElementFigures::note(std::int64_t count, std::uint64_t bytes_each) {
    // Without records, bytes_each describes nothing and must not reach the smallest and largest.
    if (count <= 0) {
        return;
    }
    records += count;
    smallest_bytes = std::min(smallest_bytes, bytes_each);
    largest_bytes = std::max(largest_bytes, bytes_each);
}

void ElementFigures::take(const ElementFigures& other) {
    records += other.records;
    smallest_bytes = std::min(smallest_bytes, other.smallest_bytes);
    largest_bytes = std::max(largest_bytes, other.largest_bytes);
}

// When the layout is incomplete, only an element whose fields end before the last one kept is sure
// to have them all. With 10 fields kept, one starting at 2 with 4 fields ends at 6 and passes; one
// starting at 6 with 4 ends at 10 and does not.
bool has_every_field(const ply::RecordLayout& layout, const ply::ElementLayout& element) {
    if (element.field_count == 0) {
        return false;
    }
    // Past the fields kept, the last element kept may have lost some.
    return layout.fields_complete ||
           std::size_t{element.first_field} + element.field_count < layout.fields.size();
}

Figures::Figures(const ply::RecordLayout& layout)
    : records_(layout.elements.size()),
      sizes_at_(layout.elements.size(), none),
      values_(layout.fields.size()),
      specials_at_(layout.fields.size(), none) {
    // Going up through the fields leaves list_fields_ sorted, which the binary searches in
    // counts_of and counts need; lists_ runs parallel to it.
    for (std::size_t f = 0; f < layout.fields.size(); ++f) {
        if (layout.fields[f].is_list) {
            list_fields_.push_back(static_cast<std::uint32_t>(f));
        }
    }
    lists_.resize(list_fields_.size());
    // Room for every float and double, taken only as they come (a
    // reservation touches no memory): growing would hold two copies at once.
    specials_.reserve(static_cast<std::size_t>(std::count_if(
        layout.fields.begin(), layout.fields.end(),
        [](const ply::FieldLayout& field) { return !ply::is_integer(field.value_type); })));
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const ply::ElementLayout& element = layout.elements[e];
        // Only lists make records of one element differ in length, so other elements get no Sizes
        // and element() works out their bytes from the layout.
        if (ply::has_lists(layout.properties_of(element))) {
            sizes_at_[e] = static_cast<std::uint32_t>(sizes_.size());
            sizes_.emplace_back();
        }
        // Records of no property hold nothing: they are all there.
        if (element.property_count == 0) {
            records_[e] = element.records;
        }
    }
}

// Entries are numbered in the order fields first need one, so the same field may have different
// places in two Figures of one layout.
Figures::Specials& Figures::specials_of(std::size_t field) {
    if (specials_at_[field] == none) {
        specials_at_[field] = static_cast<std::uint32_t>(specials_.size());
        specials_.emplace_back();
    }
    return specials_[specials_at_[field]];
}

void Figures::value(std::size_t field, std::int64_t record, const codec::Number& number) {
    Values& values = values_[field];
    double value = 0;
    switch (number.type) {
        case ply::ValueType::float32:
            value = number.single;
            break;
        case ply::ValueType::float64:
            value = number.real;
            break;
        default:
            value = static_cast<double>(number.integer);
            break;
    }
    // Counted before the finite test, so that `values` covers NaN and infinite values too.
    ++values.values;
    if (std::isfinite(value)) {
        values.smallest = value < values.smallest ? value : values.smallest;
        values.largest = value > values.largest ? value : values.largest;
        values.sum += value;
        return;
    }
    Specials& specials = specials_of(field);
    if (std::isnan(value)) {
        if (specials.nan++ == 0 || record < specials.first_nan) {
            specials.first_nan = record;
        }
    } else if (specials.infinite++ == 0 || record < specials.first_infinite) {
        specials.first_infinite = record;
    }
}

// The field must be a list: for a scalar the search would stop at the next list's counts or past
// the end, and nothing here tests for it.
CountFigures& Figures::counts_of(std::size_t field) {
    const auto at = std::lower_bound(list_fields_.begin(), list_fields_.end(), field);
    return lists_[static_cast<std::size_t>(at - list_fields_.begin())];
}

void Figures::list_count(std::size_t field, std::int64_t count, std::uint64_t lists) {
    counts_of(field).note(count, lists);
}

void Figures::records(std::size_t element, std::int64_t count, std::uint64_t bytes_each) {
    // Going through ElementFigures drops a count of zero or less, so that take then has no records
    // to add.
    ElementFigures figures;
    figures.note(count, bytes_each);
    take(element, figures);
}

void Figures::take(std::size_t field, const ValueFigures& figures) {
    Values& values = values_[field];
    values.values += figures.values;
    values.smallest = std::min(values.smallest, figures.smallest);
    values.largest = std::max(values.largest, figures.largest);
    values.sum += figures.sum;
    // An entry is made only when there is something to put in it, which keeps fields of finite
    // values out of specials_.
    if (figures.nan > 0 || figures.infinite > 0) {
        Specials& specials = specials_of(field);
        specials.nan += figures.nan;
        specials.infinite += figures.infinite;
        specials.first_nan = earlier(specials.first_nan, figures.first_nan);
        specials.first_infinite = earlier(specials.first_infinite, figures.first_infinite);
    }
}

void Figures::take(std::size_t element, const ElementFigures& figures) {
    records_[element] += figures.records;
    if (sizes_at_[element] != none && figures.records > 0) {
        Sizes& sizes = sizes_[sizes_at_[element]];
        sizes.smallest = std::min(sizes.smallest, figures.smallest_bytes);
        sizes.largest = std::max(sizes.largest, figures.largest_bytes);
    }
}

// `other` must come from clear(), not straight from the constructor, which already counts the
// records of elements without properties: 8 such records would become 16.
void Figures::take(const Figures& other) {
    for (std::size_t e = 0; e < records_.size(); ++e) {
        if (other.records_[e] == 0) {
            continue;
        }
        records_[e] += other.records_[e];
        if (sizes_at_[e] != none) {
            Sizes& sizes = sizes_[sizes_at_[e]];
            // The other side's index needs no test against none: it is set from the layout alone,
            // and clear() leaves it as it is.
            const Sizes& theirs = other.sizes_[other.sizes_at_[e]];
            sizes.smallest = std::min(sizes.smallest, theirs.smallest);
            sizes.largest = std::max(sizes.largest, theirs.largest);
        }
    }
    for (std::size_t f = 0; f < values_.size(); ++f) {
        if (other.values_[f].values > 0) {
            // Taken through field(), as the other side's places in specials_ need not match the
            // ones here.
            take(f, other.field(f));
        }
    }
    for (std::size_t l = 0; l < lists_.size(); ++l) {
        lists_[l].take(other.lists_[l]);
    }
}

void Figures::clear() {
    std::fill(records_.begin(), records_.end(), 0);
    std::fill(sizes_.begin(), sizes_.end(), Sizes{});
    std::fill(values_.begin(), values_.end(), Values{});
    // The indices are reset together with specials_, or they would point at entries no longer
    // there. sizes_at_ stays, since it depends only on the layout.
    std::fill(specials_at_.begin(), specials_at_.end(), none);
    specials_.clear();
    std::fill(lists_.begin(), lists_.end(), CountFigures{});
}

// Follows the tables the constructor builds, with an entry in specials_ for each float or double,
// so a new table has to be added here too. An element of three scalar floats comes to 12 + 3 * (32
// + 4 + 32) = 216 bytes.
std::size_t Figures::most_bytes(const ply::RecordLayout& layout) {
    std::size_t bytes = layout.elements.size() * (sizeof(std::int64_t) + sizeof(std::uint32_t));
    for (const ply::ElementLayout& element : layout.elements) {
        bytes += ply::has_lists(layout.properties_of(element)) ? sizeof(Sizes) : 0;
    }
    for (const ply::FieldLayout& field : layout.fields) {
        bytes += sizeof(Values) + sizeof(std::uint32_t);
        bytes += ply::is_integer(field.value_type) ? 0 : sizeof(Specials);
        bytes += field.is_list ? sizeof(std::uint32_t) + sizeof(CountFigures) : 0;
    }
    return bytes;
}

ElementFigures Figures::element(const ply::RecordLayout& layout, std::size_t element) const {
    ElementFigures figures;
    figures.records = records_[element];
    // With no record read the byte figures keep their starting values, smallest at the maximum and
    // largest at 0.
    if (figures.records == 0) {
        return figures;
    }
    if (sizes_at_[element] != none) {
        figures.smallest_bytes = sizes_[sizes_at_[element]].smallest;
        figures.largest_bytes = sizes_[sizes_at_[element]].largest;
    } else {
        figures.smallest_bytes = figures.largest_bytes =
            ply::bytes_without_list_items(layout.properties_of(layout.elements[element]));
    }
    return figures;
}

ValueFigures Figures::field(std::size_t field) const {
    const Values& values = values_[field];
    ValueFigures figures;
    figures.values = values.values;
    figures.smallest = values.smallest;
    figures.largest = values.largest;
    figures.sum = values.sum;
    // Without an entry the defaults stand: no NaN or infinite values, and -1 for both first
    // records.
    if (specials_at_[field] != none) {
        const Specials& specials = specials_[specials_at_[field]];
        figures.nan = specials.nan;
        figures.infinite = specials.infinite;
        figures.first_nan = specials.first_nan;
        figures.first_infinite = specials.first_infinite;
    }
    return figures;
}

const CountFigures* Figures::counts(std::size_t field) const {
    const auto at = std::lower_bound(list_fields_.begin(), list_fields_.end(), field);
    // The search gives the first list at or after the field, so it has to be compared: with lists
    // at 2 and 5, asking for 3 finds 5 and asking for 6 finds the end, and both return null.
    if (at == list_fields_.end() || *at != field) {
        return nullptr;
    }
    return &lists_[static_cast<std::size_t>(at - list_fields_.begin())];
}

}  // namespace plyswap::check
