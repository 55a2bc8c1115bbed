// Builds PLY files of the fixed record layout for tests: a vertex is four
// 4-byte values and three 1-byte values, a face a 1-byte count and that many
// 4-byte indices. Values are written byte by byte in the chosen order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/memory_file_system.h"

namespace plyswap::testing {

struct Mesh {
    struct Vertex {
        std::array<std::uint32_t, 4> values;  // x, y, z, confidence as raw bits
        std::array<std::uint8_t, 3> colour;
    };
    std::vector<Vertex> vertices;
    std::vector<std::vector<std::uint32_t>> faces;
};

enum class ByteOrder { big, little };

// A mesh whose every 4-byte value (vertex values and face indices alike) has
// four different bytes, so any wrong order of a value's bytes shows. Values
// are numbered through the mesh and no two of the first four thousand million
// are alike, so a byte taken from a neighbouring value shows as well. Face f
// has 3 + f % 4 indices.
Mesh sample_mesh(int vertices = 3, int faces = 2);

// Like sample_mesh, with one face for each entry of `index_counts`, of that
// many indices (0 to 255).
Mesh sample_mesh_with_faces(int vertices, const std::vector<int>& index_counts);

// "format binary_big_endian 1.0" or "format binary_little_endian 1.0".
std::string format_line(ByteOrder order);

// The header with the properties of the fixed layout and a comment on line 3.
std::string fixed_header(ByteOrder order, std::size_t vertices, std::size_t faces);

// The records of the mesh in the given byte order.
Bytes encode_body(const Mesh& mesh, ByteOrder order);

// Header and body together.
Bytes encode_ply(const Mesh& mesh, ByteOrder order);

Bytes concat_bytes(const Bytes& a, const Bytes& b);

// Whole files on the real file system, as bytes.
Bytes read_bytes(const std::string& path);
void write_bytes(const std::string& path, const Bytes& bytes);

}  // namespace plyswap::testing
