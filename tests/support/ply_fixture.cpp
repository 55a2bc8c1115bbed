#include "support/ply_fixture.h"

#include "support/temp_folder.h"

namespace plyswap::testing {

Mesh sample_mesh(int vertices, int faces) {
    Mesh mesh;
    for (int v = 0; v < vertices; ++v) {
        Mesh::Vertex vertex{};
        for (int i = 0; i < 4; ++i) {
            const auto base = static_cast<std::uint32_t>(0x10 * (v + 1) + 4 * i);
            vertex.values[i] = (base << 24) | ((base + 1) << 16) | ((base + 2) << 8) | (base + 3);
        }
        vertex.colour = {static_cast<std::uint8_t>(200 + v), static_cast<std::uint8_t>(100 + v),
                         static_cast<std::uint8_t>(v)};
        mesh.vertices.push_back(vertex);
    }
    for (int f = 0; f < faces; ++f) {
        std::vector<std::uint32_t> face;
        for (int i = 0; i < 3 + f % 4; ++i) {
            face.push_back(0x01020300u + static_cast<std::uint32_t>(f * 16 + i));
        }
        mesh.faces.push_back(face);
    }
    return mesh;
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

namespace {

void append_value(Bytes& out, std::uint32_t value, ByteOrder order) {
    for (int i = 0; i < 4; ++i) {
        const int shift = order == ByteOrder::big ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace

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
