/*
 * Follows the header as a small state machine: an element line sets current_, and each property
 * line after it is judged against the layout that element must have. A mismatch is only noted in
 * flags and counts, so the answers are final once the last header line is taken. An element that
 * was not declared passes its layout check.
 */
#include "conversion/layout_check.h"

#include <array>
#include <vector>

#include "conversion/header_words.h"

namespace plyswap::conversion {

namespace {

// Together 4 * 4 + 3 * 1 = 19 bytes for a vertex record.
constexpr int vertex_four_byte_values = 4;
constexpr int vertex_one_byte_values = 3;

// Integer and float words are accepted alike, since only the size matters for swapping.
bool is_four_byte_type(std::string_view type) {
    static constexpr std::array<std::string_view, 6> types{"int",   "uint",   "float",
                                                           "int32", "uint32", "float32"};
    for (const auto candidate : types) {
        if (type == candidate) {
            return true;
        }
    }
    return false;
}

bool is_one_byte_type(std::string_view type) {
    return type == "char" || type == "uchar" || type == "int8" || type == "uint8";
}

}  // namespace

void LayoutCheck::take_line(std::string_view line) {
    const std::vector<std::string_view> words = blank_words(line);
    if (words.empty()) {
        return;
    }
    if (words[0] == "element") {
        // An element line without a name passes an empty one, which take_element refuses as an
        // unsupported element.
        take_element(words.size() > 1 ? words[1] : std::string_view{});
        return;
    }
    if (words[0] != "property") {
        return;
    }
    has_properties_ = true;
    const bool is_list = words.size() > 1 && words[1] == "list";
    // A list needs its count type, item type and name; a scalar its type and name.
    const bool well_formed = is_list ? words.size() >= 5 : words.size() >= 3;
    // A malformed line leaves both types empty, which keeps the indexing within the words there
    // are.
    const std::string_view first_type = well_formed ? words[is_list ? 2 : 1] : std::string_view{};
    const std::string_view item_type = well_formed && is_list ? words[3] : std::string_view{};
    switch (current_) {
        case Element::vertex:
            // A malformed property is passed on as no scalar, so it still takes its place in the
            // count and clears the match.
            take_vertex_property(is_list || !well_formed, first_type);
            break;
        case Element::face:
            take_face_property(is_list && well_formed, first_type, item_type);
            break;
        case Element::other:
        case Element::none:
            // Properties of an unsupported element are already refused with it;
            // a property before any element belongs to none and moves no data.
            break;
    }
}

void LayoutCheck::take_element(std::string_view name) {
    // The records are read as all vertices, then all faces: each may be
    // declared once, vertices first, and nothing else may be declared.
    if (name == "vertex" && !vertex_declared_ && !face_declared_) {
        vertex_declared_ = true;
        current_ = Element::vertex;
    } else if (name == "face" && !face_declared_) {
        face_declared_ = true;
        current_ = Element::face;
        if (!vertex_declared_) {
            elements_supported_ = false;
        }
    } else {
        elements_supported_ = false;
        current_ = Element::other;
    }
}

void LayoutCheck::take_vertex_property(bool not_scalar, std::string_view type) {
    // The index advances for a property that does not fit as well, so the later ones keep their
    // places: 0 to 3 need four bytes, 4 and up need one.
    const int index = vertex_properties_++;
    const bool fits = !not_scalar && (index < vertex_four_byte_values ? is_four_byte_type(type)
                                                                      : is_one_byte_type(type));
    if (!fits) {
        vertex_properties_match_ = false;
    }
}

void LayoutCheck::take_face_property(bool is_list, std::string_view count_type,
                                     std::string_view item_type) {
    ++face_properties_;
    if (!is_list || !is_one_byte_type(count_type) || !is_four_byte_type(item_type)) {
        face_properties_match_ = false;
    }
}

bool LayoutCheck::vertex_layout_supported() const {
    // The match alone is not enough: four floats and nothing more fit place by place, and so do
    // four floats and four uchars. Only the total of seven refuses them.
    return !vertex_declared_ ||
           (vertex_properties_match_ &&
            vertex_properties_ == vertex_four_byte_values + vertex_one_byte_values);
}

bool LayoutCheck::face_layout_supported() const {
    // Exactly one property, the index list, makes up a face; a second list of the same types is
    // refused by the count.
    return !face_declared_ || (face_properties_match_ && face_properties_ == 1);
}

}  // namespace plyswap::conversion
