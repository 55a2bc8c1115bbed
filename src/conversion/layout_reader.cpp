/*
 * Turns the element and property lines of a header, taken one per call, into a layout: elements
 * with their record counts, each owning a stretch of one shared property list. A line that cannot
 * be used does not stop the reading; it raises a flag among the refusals and the next line is
 * taken as usual. Lines have to come in header order, because a property joins the element pushed
 * last. Once they are in, the result can be compared with the fixed layout.
 */
#include "conversion/layout_reader.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plyswap::conversion {

namespace {

struct TypeWord {
    std::string_view name;
    std::uint8_t size;
    bool integer;
    bool is_signed;
};

// Words are compared exactly, upper and lower case apart. The 4-byte and 8-byte floating types
// carry integer = false, which bars them as list counts.
constexpr std::array<TypeWord, 16> type_words{{
    {"char", 1, true, true},
    {"uchar", 1, true, false},
    {"int8", 1, true, true},
    {"uint8", 1, true, false},
    {"short", 2, true, true},
    {"ushort", 2, true, false},
    {"int16", 2, true, true},
    {"uint16", 2, true, false},
    {"int", 4, true, true},
    {"uint", 4, true, false},
    {"int32", 4, true, true},
    {"uint32", 4, true, false},
    {"float", 4, false, false},
    {"float32", 4, false, false},
    {"double", 8, false, false},
    {"float64", 8, false, false},
}};

const TypeWord* find_type(std::string_view word) {
    for (const TypeWord& type : type_words) {
        if (type.name == word) {
            return &type;
        }
    }
    return nullptr;
}

// Past 2^53 a double no longer counts in steps of one.
constexpr double largest_count = 9007199254740992.0;
constexpr std::int64_t largest_integer_count = std::int64_t{1} << 53;
// Up to this count a vertex count is rounded to a single, as the fixed
// records always held it.
constexpr double single_exact_count = 16777216.0;

}  // namespace

std::uint8_t scalar_type_size(std::string_view type) {
    const TypeWord* found = find_type(type);
    return found != nullptr ? found->size : 0;
}

// A float has a size but cannot count items, so it gives 0 here and 4 in scalar_type_size.
// is_signed is written only when the result is not 0.
std::uint8_t count_type_size(std::string_view type, bool& is_signed) {
    const TypeWord* found = find_type(type);
    if (found == nullptr || !found->integer) {
        return 0;
    }
    is_signed = found->is_signed;
    return found->size;
}

void LayoutReader::take_line(HeaderLine& line, runtime::ErrorReporter& errors) {
    if (line.word_is(0, "element")) {
        take_element(line, errors);
    } else if (line.word_is(0, "property")) {
        // Set before the line is parsed, so a malformed property line counts too.
        has_properties_ = true;
        take_property(line);
    }
}

// The element is pushed even when its count is missing or refused, so that the property lines
// after it still have an owner. Its records then keep their default.
void LayoutReader::take_element(HeaderLine& line, runtime::ErrorReporter& errors) {
    ElementLayout element;
    element.kind = line.word_is(1, "vertex") ? ElementKind::vertex
                   : line.word_is(1, "face") ? ElementKind::face
                                             : ElementKind::other;
    set_element_name(element, line.word(1));
    // The index the next new property will get. Properties are only appended, and only for the
    // last element, which keeps each element's stretch in one piece.
    element.first_property = static_cast<std::uint32_t>(layout_.properties.size());
    if (line.word_count() < 3) {
        refusals_.element_line_not_supported = true;
    } else {
        const values::extended count = line.third_word_number(errors);
        bool too_large = false;
        if (element.kind == ElementKind::vertex) {
            // Read as the vertex count of the fixed records is.
            const double wide = values::store_double(count);
            // The rounding comes before the floor and can change the count: 2.99999999 becomes 3
            // as a single and gives 3 records, where the double would give 2.
            const double records = std::fabs(wide) <= single_exact_count
                                       ? static_cast<double>(values::store_single(count))
                                       : wide;
            too_large = !std::isfinite(records) || std::fabs(records) > largest_count;
            // A count below 1, negative ones included, is no refusal; it leaves the default in
            // place.
            if (!too_large && records >= 1) {
                element.records = static_cast<std::int64_t>(std::floor(records));
            }
        } else {
            // Read as the face count is: rounded half to even into 64 bits,
            // where a count out of range arrives as the lowest value.
            const std::int64_t records = values::round_to_integer(count);
            // The lower bound also catches the lowest 64-bit value, which stands for a count out
            // of range.
            too_large = records > largest_integer_count || records < -largest_integer_count;
            if (!too_large && records > 0) {
                element.records = records;
            }
        }
        if (too_large) {
            (element.kind == ElementKind::vertex ? refusals_.vertex_count_too_large
             : element.kind == ElementKind::face ? refusals_.face_count_too_large
                                                 : refusals_.element_count_too_large) = true;
        }
    }
    // The limit covers elements and properties together. The flag stays set, so matches_fixed
    // answers false whatever lines follow.
    if (layout_.elements.size() + layout_.properties.size() >= most_parts) {
        too_many_parts_ = true;
        refusals_.property_not_supported = true;
        return;
    }
    layout_.elements.push_back(element);
}

void LayoutReader::take_property(const HeaderLine& line) {
    const bool in_element = !layout_.elements.empty();
    PropertyLayout property;
    bool fits = false;
    if (line.word_is(1, "list")) {
        property.is_list = true;
        property.count_size = count_type_size(line.word(2), property.count_signed);
        property.size = scalar_type_size(line.word(3));
        // Five words as in "property list uchar int vertex_indices"; a scalar needs three, as in
        // "property float x".
        fits = line.word_count() >= 5 && property.count_size != 0 && property.size != 0;
    } else {
        property.size = scalar_type_size(line.word(1));
        fits = line.word_count() >= 3 && property.size != 0;
    }
    if (!fits || !in_element) {
        refusals_.property_not_supported = true;
        // A well-formed property ahead of the first element is refused as well, but does not count
        // as malformed.
        malformed_in_element_ = malformed_in_element_ || (in_element && !fits);
        return;
    }
    add_property(property);
}

// Needs an element in the layout, which take_property checks first. property_count counts entries,
// not lines: four floats and then three uchars make two entries.
void LayoutReader::add_property(const PropertyLayout& property) {
    ElementLayout& element = layout_.elements.back();
    // Scalars of one size in a row are one run.
    if (!property.is_list && element.property_count > 0) {
        // The test for property_count above makes sure this entry belongs to the current element
        // and not to the one before. Only sizes are compared, so an int and a float in a row share
        // a run.
        PropertyLayout& last = layout_.properties.back();
        if (!last.is_list && last.size == property.size) {
            ++last.repeat;
            return;
        }
    }
    if (layout_.elements.size() + layout_.properties.size() >= most_parts) {
        too_many_parts_ = true;
        refusals_.property_not_supported = true;
        return;
    }
    layout_.properties.push_back(property);
    ++element.property_count;
}

// Compares kinds and property runs; element names and record counts play no part.
bool LayoutReader::matches_fixed() const {
    if (malformed_in_element_ || too_many_parts_) {
        return false;
    }
    const RecordLayout fixed = fixed_layout_shape();
    // Vertices then faces, or vertices alone, or nothing at all.
    if (layout_.elements.size() > fixed.elements.size()) {
        // Also keeps the index into the fixed elements below within bounds.
        return false;
    }
    for (std::size_t i = 0; i < layout_.elements.size(); ++i) {
        const ElementLayout& declared = layout_.elements[i];
        const ElementLayout& expected = fixed.elements[i];
        if (declared.kind != expected.kind) {
            return false;
        }
        const auto declared_properties = layout_.properties_of(declared);
        const auto expected_properties = fixed.properties_of(expected);
        // With both ends given, a differing number of runs is a mismatch too.
        if (!std::equal(declared_properties.begin(), declared_properties.end(),
                        expected_properties.begin(), expected_properties.end(),
                        [](const PropertyLayout& a, const PropertyLayout& b) {
                            // The fixed records read a count of any 1-byte type alike.
                            return a.is_list == b.is_list && a.size == b.size &&
                                   a.count_size == b.count_size && a.repeat == b.repeat;
                        })) {
            return false;
        }
    }
    return true;
}

}  // namespace plyswap::conversion
