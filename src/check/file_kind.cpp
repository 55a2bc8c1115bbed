/*
 * Names the kind of a PLY file from its layout, testing the most specific kind first and returning
 * at the first match. Gaussian splats come before the fixed records of a range scan, then meshes,
 * then point clouds, and what fits none stays unknown. Properties are looked up by name through a
 * small view of one element, which passes over names that were cut. Figures are needed only to
 * tell a mesh of triangles from one of other polygons, and splats are also compared, property by
 * property, with the common layout.
 */
#include "check/file_kind.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace plyswap::check {

namespace {

using namespace std::string_view_literals;

// The properties of a splat point other than its position, normals and
// higher coefficients, in the order splat files commonly write them.
constexpr std::array<std::string_view, 3> base_colour = {"f_dc_0"sv, "f_dc_1"sv, "f_dc_2"sv};
// The order matters as well as the names: kind_of only asks whether all are present, but
// common_splat_names appends them as the end of the expected sequence.
constexpr std::array<std::string_view, 8> after_rest = {
    "opacity"sv, "scale_0"sv, "scale_1"sv, "scale_2"sv, "rot_0"sv, "rot_1"sv, "rot_2"sv, "rot_3"sv};

// A view of one element that owns nothing, so the layout must outlive it and its fields must not
// change meanwhile.
class Element {
public:
    Element(const ply::RecordLayout& layout, const ply::ElementLayout& element)
        : layout_(layout), fields_(layout.fields_of(element)) {}

    const ply::FieldLayout* find(std::string_view name) const {
        for (const ply::FieldLayout& field : fields_) {
            // A cut name is only the beginning of a longer one and might equal the wanted name by
            // chance, so it never matches.
            if (!field.name_cut && layout_.name_of(field) == name) {
                return &field;
            }
        }
        return nullptr;
    }
    // Takes the names written in braces at the call; a braced list cannot deduce the size of the
    // array in the template below, which serves the named arrays.
    bool has_all(std::initializer_list<std::string_view> names) const {
        return std::all_of(names.begin(), names.end(),
                           [&](std::string_view name) { return find(name) != nullptr; });
    }
    template <std::size_t N>
    bool has_all(const std::array<std::string_view, N>& names) const {
        return std::all_of(names.begin(), names.end(),
                           [&](std::string_view name) { return find(name) != nullptr; });
    }
    std::uint64_t count_rest() const {
        return static_cast<std::uint64_t>(
            std::count_if(fields_.begin(), fields_.end(), [&](const ply::FieldLayout& field) {
                return !field.name_cut && is_rest(layout_.name_of(field));
            }));
    }
    std::span<const ply::FieldLayout> fields() const { return fields_; }
    std::string_view name_of(const ply::FieldLayout& field) const { return layout_.name_of(field); }

    // Needs at least one digit after the prefix and nothing but digits: "f_rest_12" counts,
    // "f_rest_" and "f_rest_1a" do not. Gaps in the numbering are not noticed here, but the
    // comparison with the common layout finds them.
    static bool is_rest(std::string_view name) {
        constexpr std::string_view prefix = "f_rest_";
        return name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
               std::all_of(name.begin() + prefix.size(), name.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
    }

private:
    const ply::RecordLayout& layout_;
    std::span<const ply::FieldLayout> fields_;
};

std::optional<std::size_t> find_element(const ply::RecordLayout& layout, std::string_view name) {
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        if (!layout.elements[e].name_cut && layout.name_of(layout.elements[e]) == name) {
            return e;
        }
    }
    return std::nullopt;
}

// The property names of a point in the common splat layout, in order.
std::vector<std::string> common_splat_names(std::uint64_t rest) {
    // With 45 rest properties this gives 6 + 3 + 45 + 8 = 62 names, where f_rest_0 is property 10
    // and opacity is property 55.
    std::vector<std::string> names = {"x", "y", "z", "nx", "ny", "nz"};
    names.insert(names.end(), base_colour.begin(), base_colour.end());
    for (std::uint64_t k = 0; k < rest; ++k) {
        names.push_back("f_rest_" + std::to_string(k));
    }
    names.insert(names.end(), after_rest.begin(), after_rest.end());
    return names;
}

// Returns the first difference only, and an empty string when there is none. The degree and the
// number of elements are judged before any single property.
std::string splat_layout_difference(const ply::RecordLayout& layout, const Element& points,
                                    int degree) {
    if (degree < 0) {
        return "its " + std::to_string(points.count_rest()) +
               " f_rest_* properties make no spherical-harmonic degree";
    }
    if (layout.elements.size() > 1) {
        return "it has an element besides vertex";
    }
    const std::vector<std::string> names = common_splat_names(points.count_rest());
    const auto fields = points.fields();
    // Runs to the longer of the two lists so that a surplus on either side shows, and each list's
    // end is tested before it is indexed. Without rest properties 17 names are expected: a file
    // with f_dc_0 right after z gives "property 4 is not nx", and one with an 18th property after
    // rot_3 gives "from property 18".
    for (std::size_t i = 0; i < std::max(names.size(), fields.size()); ++i) {
        const std::string place = "property " + std::to_string(i + 1);
        if (i >= fields.size()) {
            return "it lacks " + names[i] + " (" + place + ")";
        }
        const std::string_view name = points.name_of(fields[i]);
        if (i >= names.size()) {
            return "it has more properties than the layout, from " + place;
        }
        if (fields[i].name_cut || name != names[i]) {
            return place + " is not " + names[i];
        }
        if (fields[i].is_list || fields[i].value_type != ply::ValueType::float32) {
            return names[i] + " is not a float";
        }
    }
    return {};
}

// True only when figures exist, at least one list was read and every one was a triangle. Without
// figures the answer is false, so kind_of then calls even a pure triangle mesh a polygon mesh.
bool all_triangles(const ply::RecordLayout& layout, std::size_t face, const Figures* figures) {
    if (figures == nullptr) {
        return false;
    }
    const Element faces(layout, layout.elements[face]);
    for (const std::string_view name : {"vertex_indices"sv, "vertex_index"sv}) {
        if (const ply::FieldLayout* field = faces.find(name); field != nullptr && field->is_list) {
            // Figures are indexed by the field's place in the whole layout, not within its
            // element: if the vertices take the first 3 fields, a face's first field has index 3.
            const CountFigures* counts =
                figures->counts(static_cast<std::size_t>(field - layout.fields.data()));
            return counts != nullptr && counts->lists > 0 && counts->triangles == counts->lists;
        }
    }
    return false;
}

// A property of the right name that is no list does not count, and the second name is then tried.
bool has_face_list(const ply::RecordLayout& layout, std::size_t face) {
    const Element faces(layout, layout.elements[face]);
    for (const std::string_view name : {"vertex_indices"sv, "vertex_index"sv}) {
        if (const ply::FieldLayout* field = faces.find(name); field != nullptr && field->is_list) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Degree d takes (d + 1)² coefficients for each of three colours, the first of them held in
// f_dc_*: for degree 2 that leaves 3 × (9 − 1) = 24.
int spherical_harmonic_degree(std::uint64_t rest) {
    switch (rest) {
        case 0:
            return 0;
        case 9:
            return 1;
        case 24:
            return 2;
        case 45:
            return 3;
        default:
            return -1;
    }
}

FileKind kind_of(const ply::RecordLayout& layout, const Figures* figures) {
    FileKind kind;
    const std::optional<std::size_t> vertex = find_element(layout, "vertex");
    if (vertex) {
        const Element points(layout, layout.elements[*vertex]);
        // Set before the kind is decided, so that every kind found later carries them.
        kind.normals = points.has_all({"nx", "ny", "nz"}) ||
                       points.has_all({"normal_x", "normal_y", "normal_z"});
        kind.colours = points.has_all({"red", "green", "blue"}) ||
                       points.has_all({"r", "g", "b"}) ||
                       points.has_all({"diffuse_red", "diffuse_green", "diffuse_blue"});
        // Position is not asked for here; a splat file without x, y or z is still named as splats,
        // and the lack shows in layout_difference. Tested first, because splats with x, y and z
        // would otherwise pass for a point cloud.
        if (points.has_all(base_colour) && points.has_all(after_rest)) {
            kind.name = FileKind::Name::gaussian_splats;
            kind.rest_properties = points.count_rest();
            kind.degree = spherical_harmonic_degree(kind.rest_properties);
            kind.layout_difference = splat_layout_difference(layout, points, kind.degree);
            return kind;
        }
    }
    if (layout.numbering == ply::Numbering::fixed) {
        kind.name = FileKind::Name::range_scan;
        return kind;
    }
    const std::optional<std::size_t> face = find_element(layout, "face");
    // A face element that declares no records does not make a mesh, so a file with vertices and
    // "element face 0" goes on to the point cloud test.
    if (vertex && face && layout.elements[*face].records > 0 && has_face_list(layout, *face)) {
        kind.name = all_triangles(layout, *face, figures) ? FileKind::Name::triangle_mesh
                                                          : FileKind::Name::polygon_mesh;
        return kind;
    }
    if (vertex && Element(layout, layout.elements[*vertex]).has_all({"x", "y", "z"})) {
        kind.name = FileKind::Name::point_cloud;
    }
    return kind;
}

}  // namespace plyswap::check
