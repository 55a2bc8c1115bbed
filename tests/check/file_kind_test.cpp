// The kind of file named from a table of small files: splats of each
// spherical-harmonic degree in the common layout, and others that differ
// from it each in one way; point clouds with and without normals and
// colours; triangle and polygon meshes; the fixed records; none.
#include "check/file_kind.h"

#include <gtest/gtest.h>

#include "check/file_check.h"
#include "support/memory_streams.h"
#include "support/ply_fixture.h"
#include "support/typed_ply.h"

namespace plyswap::testing {
namespace {

using Name = check::FileKind::Name;

// Each name becomes one scalar property of type float, in the order given. The order matters: the
// cases tell a splat's layout apart by the position of its properties as well as by their names.
std::vector<TypedProperty> floats(std::initializer_list<const char*> names) {
    std::vector<TypedProperty> properties;
    for (const char* name : names) {
        properties.push_back({"float", name});
    }
    return properties;
}

// A splat point's properties in the common layout, with `rest` f_rest_*.
std::vector<TypedProperty> splat(int rest) {
    // The nine fixed properties come first, then `rest` coefficients, then eight more, so a point
    // has 17 + `rest` properties: splat(0) has 17 and splat(9) has 26.
    std::vector<TypedProperty> properties =
        floats({"x", "y", "z", "nx", "ny", "nz", "f_dc_0", "f_dc_1", "f_dc_2"});
    // Numbered from 0 without gaps and placed between f_dc_2 and opacity; with `rest` 0 the loop
    // adds nothing.
    for (int k = 0; k < rest; ++k) {
        properties.push_back({"float", "f_rest_" + std::to_string(k)});
    }
    for (const TypedProperty& property :
         floats({"opacity", "scale_0", "scale_1", "scale_2", "rot_0", "rot_1", "rot_2", "rot_3"})) {
        properties.push_back(property);
    }
    return properties;
}

// Changes only the type and leaves the property at its place, so a case built with it differs from
// the layout in that one respect. A name that is not there leaves the list as it was.
std::vector<TypedProperty> with_type(std::vector<TypedProperty> properties, const char* name,
                                     const char* type) {
    for (TypedProperty& property : properties) {
        if (property.name == name) {
            property.type = type;
        }
    }
    return properties;
}

// The properties after the removed one move up. With nx, ny and nz gone from splat(0), f_dc_0
// becomes the fourth property, which is why that case expects "property 4 is not nx".
std::vector<TypedProperty> without(std::vector<TypedProperty> properties, const char* name) {
    std::erase_if(properties, [&](const TypedProperty& p) { return p.name == name; });
    return properties;
}

// No records: the element is declared with its properties but holds no points, enough for the
// cases that are told by their properties alone.
TypedElement points(std::vector<TypedProperty> properties) {
    return {"vertex", std::move(properties), {}};
}

// Faces of these index counts, each index 0.
TypedElement faces(std::initializer_list<int> counts) {
    TypedElement face{"face", {{"int", "vertex_indices", "uchar"}}, {}};
    for (const int count : counts) {
        // A list record is its count followed by its items. For a count of 3, the vector starts as
        // {3} and grows to {3, 0, 0, 0}; the + 1 keeps room for the count itself.
        std::vector<double> record{double(count)};
        record.resize(static_cast<std::size_t>(count) + 1, 0);
        face.records.push_back(record);
    }
    return face;
}

// One record with a 0 for each property, so the properties must be scalars, not lists. It also
// gives the faces' index 0 a vertex to refer to.
TypedElement one_point(std::vector<TypedProperty> properties) {
    TypedElement element = points(std::move(properties));
    element.records.push_back(std::vector<double>(element.properties.size(), 0));
    return element;
}

struct Case {
    const char* name;
    Bytes file;
    Name kind;
    // -1 stands for no degree. The test compares it only for splats, so other kinds can leave it
    // out.
    int degree = -1;
    std::string difference = "";  // part of it; empty: the common layout
    bool normals = false;
    bool colours = false;
};

Bytes little(const std::vector<TypedElement>& elements) {
    return typed_ply(elements, ply::Encoding::binary_little_endian);
}

std::vector<Case> cases() {
    const auto xyz = floats({"x", "y", "z"});
    auto with_normals = floats({"x", "y", "z", "nx", "ny", "nz"});
    auto with_colours = xyz;
    for (const char* colour : {"red", "green", "blue"}) {
        with_colours.push_back({"uchar", colour});
    }
    // Four floats and three uchars take 4 * 4 + 3 = 19 bytes, the same size as the vertex in the
    // unnamed fixed-record case below.
    auto fixed_vertex = floats({"x", "y", "z", "confidence"});
    // Skips x, y and z at the front of with_colours, taking only the three colours; the positions
    // are already in the list.
    fixed_vertex.insert(fixed_vertex.end(), with_colours.begin() + 3, with_colours.end());
    auto with_both = with_normals;
    with_both.insert(with_both.end(), with_colours.begin() + 3, with_colours.end());
    // splat(9) has 26 properties, so the one added at its end is the 27th, as the expected text
    // counts it from 1.
    const auto longer = [] {
        auto properties = splat(9);
        properties.push_back({"float", "extra"});
        return properties;
    }();
    // Some cases differ only in their records: a single quad among triangles makes a polygon mesh,
    // and a face element with no faces leaves a point cloud. Ten f_rest_* still make splats, but
    // with degree -1.
    return {
        {"splats of degree 0", little({points(splat(0))}), Name::gaussian_splats, 0, "", true},
        {"splats of degree 1", little({points(splat(9))}), Name::gaussian_splats, 1, "", true},
        {"splats of degree 2", little({points(splat(24))}), Name::gaussian_splats, 2, "", true},
        {"splats of degree 3", little({one_point(splat(45))}), Name::gaussian_splats, 3, "", true},
        {"splats of degree 3 in text", typed_ply({one_point(splat(45))}, ply::Encoding::ascii),
         Name::gaussian_splats, 3, "", true},
        {"ten f_rest_* make no degree", little({points(splat(10))}), Name::gaussian_splats, -1,
         "10 f_rest_* properties make no spherical-harmonic degree", true},
        {"a double scale", little({points(with_type(splat(9), "scale_0", "double"))}),
         Name::gaussian_splats, 1, "scale_0 is not a float", true},
        {"no normals", little({points(without(without(without(splat(0), "nx"), "ny"), "nz"))}),
         Name::gaussian_splats, 0, "property 4 is not nx"},
        {"a second element", little({points(splat(0)), faces({})}), Name::gaussian_splats, 0,
         "an element besides vertex", true},
        {"a property past the layout's", little({points(longer)}), Name::gaussian_splats, 1,
         "more properties than the layout, from property 27", true},
        {"a point cloud", little({points(xyz)}), Name::point_cloud},
        {"with normals", little({points(with_normals)}), Name::point_cloud, -1, "", true},
        {"with colours", little({points(with_colours)}), Name::point_cloud, -1, "", false, true},
        {"with normals and colours", little({points(with_both)}), Name::point_cloud, -1, "", true,
         true},
        {"triangles", little({one_point(xyz), faces({3, 3})}), Name::triangle_mesh},
        {"a quad among triangles", little({one_point(xyz), faces({3, 4, 3})}), Name::polygon_mesh},
        {"a mesh of no faces is points", little({points(xyz), faces({})}), Name::point_cloud},
        {"the fixed records named", little({one_point(fixed_vertex), faces({3})}), Name::range_scan,
         -1, "", false, true},
        {"the fixed records unnamed",
         // A vertex of 19 zero bytes, a face of no indices.
         concat_bytes(bytes_of("ply\nformat binary_little_endian 1.0\ncomment scanned\n"
                               "element vertex 1\nelement face 1\nend_header\n"),
                      Bytes(19 + 1, 0)),
         Name::range_scan},
        {"nothing known", little({{"thing", {{"float", "a"}}, {}}}), Name::unknown},
    };
}

TEST(FileKind, NamedFromTheProperties) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        MemoryInput in(c.file);
        check::CheckOptions options;
        // The kind is worked out from the figures as well as the layout: the face property is
        // declared alike for triangles and quads, and only the counts in the records tell them
        // apart.
        options.figures = true;
        const check::FileCheck check = check::check_file(in, options);
        // A fatal check: a file with errors ends the whole test, not just this case. The findings
        // are tested for being empty before the first one is read for the message.
        ASSERT_EQ(check.errors, 0u) << (check.findings.empty() ? "" : check.findings[0].message);
        // Must come before kind_of, which is given the address of the dereferenced figures.
        ASSERT_TRUE(check.figures);
        const check::FileKind kind = check::kind_of(check.figures_layout(), &*check.figures);
        EXPECT_EQ(kind.name, c.kind);
        EXPECT_EQ(kind.normals, c.normals);
        EXPECT_EQ(kind.colours, c.colours);
        if (c.kind == Name::gaussian_splats) {
            EXPECT_EQ(kind.degree, c.degree);
            if (c.difference.empty()) {
                // Compared whole, because a search for an empty string succeeds in any text and
                // would let an unexpected difference pass.
                EXPECT_EQ(kind.layout_difference, "");
            } else {
                EXPECT_NE(kind.layout_difference.find(c.difference), std::string::npos)
                    << kind.layout_difference;
            }
        }
    }
}

TEST(FileKind, DegreesOfTheNumbersOfCoefficients) {
    struct Degree {
        std::uint64_t rest;
        int degree;
    };
    // Degree d has (d + 1)² - 1 coefficients besides the constant one, for each of three colour
    // channels: 3 * 15 = 45 for degree 3. 3, 8 and 15 are the counts of a single channel, 46 is
    // one too many, and 72 would be degree 4, which is beyond the highest degree accepted.
    for (const Degree d : {Degree{0, 0}, Degree{9, 1}, Degree{24, 2}, Degree{45, 3}, Degree{3, -1},
                           Degree{8, -1}, Degree{15, -1}, Degree{46, -1}, Degree{72, -1}}) {
        EXPECT_EQ(check::spherical_harmonic_degree(d.rest), d.degree) << d.rest;
    }
}

}  // namespace
}  // namespace plyswap::testing
