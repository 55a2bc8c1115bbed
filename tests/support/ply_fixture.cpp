#include "support/ply_fixture.h"

#include "support/temp_folder.h"

namespace plyswap::testing {

namespace {

// Value number `number` of a mesh as four different bytes. The number is
// first spread over every ordered choice of four different bytes (a stride
// that shares no factor with their count visits each once), then read as the
// index of one such choice: each digit picks among the bytes not yet taken.
// Neighbouring numbers differ in their first byte at least.
std::uint32_t distinct_bytes_value(std::uint64_t number) {
    constexpr std::uint64_t choices = 256ull * 255 * 254 * 253;
    constexpr std::uint64_t stride = 2654435761ull;  // a prime, not a factor of `choices`
    std::uint64_t code = number % choices * stride % choices;
    std::array<int, 4> taken{};  // the bytes chosen so far, ascending
    std::uint32_t value = 0;
    for (int chosen = 0; chosen < 4; ++chosen) {
        const std::uint64_t left = 256 - static_cast<std::uint64_t>(chosen);
        int byte = static_cast<int>(code % left);
        code /= left;
        // The byte-th of the bytes still free: step over each one taken.
        for (int t = 0; t < chosen && byte >= taken[t]; ++t) {
            ++byte;
        }
        int at = chosen;
        for (; at > 0 && taken[at - 1] > byte; --at) {
            taken[at] = taken[at - 1];
        }
        taken[at] = byte;
        value = (value << 8) | static_cast<std::uint32_t>(byte);
    }
    return value;
}

void append_value(Bytes& out, std::uint32_t value, ByteOrder order) {
    for (int i = 0; i < 4; ++i) {
        const int shift = order == ByteOrder::big ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

Mesh sample_vertices(int vertices) {
    Mesh mesh;
    for (int v = 0; v < vertices; ++v) {
        Mesh::Vertex vertex{};
        for (int i = 0; i < 4; ++i) {
            vertex.values[i] = distinct_bytes_value(4 * static_cast<std::uint64_t>(v) + i);
        }
        vertex.colour = {static_cast<std::uint8_t>(200 + v), static_cast<std::uint8_t>(100 + v),
                         static_cast<std::uint8_t>(v)};
        mesh.vertices.push_back(vertex);
    }
    return mesh;
}

}  // namespace

Mesh sample_mesh_with_faces(int vertices, const std::vector<int>& index_counts) {
    Mesh mesh = sample_vertices(vertices);
    // Face indices go on numbering where the vertex values stop.
    auto number = 4 * static_cast<std::uint64_t>(vertices);
    for (const int count : index_counts) {
        std::vector<std::uint32_t> face;
        for (int i = 0; i < count; ++i) {
            face.push_back(distinct_bytes_value(number++));
        }
        mesh.faces.push_back(face);
    }
    return mesh;
}

Mesh sample_mesh(int vertices, int faces) {
    std::vector<int> index_counts;
    for (int f = 0; f < faces; ++f) {
        index_counts.push_back(3 + f % 4);
    }
    return sample_mesh_with_faces(vertices, index_counts);
}

std::string format_line(ByteOrder order) {
    return order == ByteOrder::big ? "format binary_big_endian 1.0"
                                   : "format binary_little_endian 1.0";
}

std::string fixed_header(ByteOrder order, std::size_t vertices, std::size_t faces) {
    return "ply\n" + format_line(order) +
           "\n"
           "comment made by the tests\n"
           "element vertex " +
           std::to_string(vertices) +
           "\n"
           "property float x\n"
           "property float y\n"
           "property float z\n"
           "property float confidence\n"
           "property uchar red\n"
           "property uchar green\n"
           "property uchar blue\n"
           "element face " +
           std::to_string(faces) +
           "\n"
           "property list uchar int vertex_indices\n"
           "end_header\n";
}

Bytes encode_body(const Mesh& mesh, ByteOrder order) {
    Bytes out;
    for (const auto& vertex : mesh.vertices) {
        for (const auto value : vertex.values) {
            append_value(out, value, order);
        }
        out.insert(out.end(), vertex.colour.begin(), vertex.colour.end());
    }
    for (const auto& face : mesh.faces) {
        out.push_back(static_cast<std::uint8_t>(face.size()));
        for (const auto index : face) {
            append_value(out, index, order);
        }
    }
    return out;
}

Bytes encode_ply(const Mesh& mesh, ByteOrder order) {
    return concat_bytes(bytes_of(fixed_header(order, mesh.vertices.size(), mesh.faces.size())),
                        encode_body(mesh, order));
}

Bytes concat_bytes(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes read_bytes(const std::string& path) {
    return bytes_of(read_file(path));
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    write_file(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace plyswap::testing
