// What kind of file the properties show: 3D Gaussian splats (the degree
// of their spherical harmonics follows from how many f_rest_* properties a
// point has; and whether the points are laid out exactly as splat files
// commonly are), a range scan in the fixed records, a mesh of triangles or
// of other polygons, or a point cloud; with or without normals and colours.
#pragma once

#include <cstdint>
#include <string>

#include "check/figures.h"
#include "ply/record_layout.h"

namespace plyswap::check {

struct FileKind {
    enum class Name : std::uint8_t {
        unknown,
        gaussian_splats,
        range_scan,
        triangle_mesh,
        polygon_mesh,
        point_cloud
    };
    Name name = Name::unknown;
    bool normals = false;  // the vertices have nx, ny and nz
    bool colours = false;  // red, green and blue (or r g b, diffuse_red ...)
    // Splats: the f_rest_* properties, and the degree they make (0 to 3),
    // -1 when their number makes none.
    std::uint64_t rest_properties = 0;
    int degree = -1;
    // Splats: what first differs from the common layout, empty when none.
    std::string layout_difference;
};

// The degree of spherical harmonics that `rest` f_rest_* properties give
// (three colours of 0, 3, 8 or 15 coefficients each past the first); -1
// for a number that gives none.
int spherical_harmonic_degree(std::uint64_t rest);

// From the names and types of the properties, the fixed records, and with
// figures whether every face read was a triangle.
FileKind kind_of(const ply::RecordLayout& layout, const Figures* figures);

}  // namespace plyswap::check
