// plyswap_make_mesh: writes a binary PLY file for the throughput benchmark
// (bench/throughput.sh), of the fixed record layout or of a declared one.
//
//   plyswap_make_mesh big|little VERTICES FACES OUTPUT [declared|scan|splat]
//
// Every face has three indices. The fixed layout takes 19 bytes a vertex and
// 13 a face after the header; the declared one (double x y z within a 2 km cube, float
// normals, uchar colours, faces as `list uint int`) 39 a vertex and 16 a
// face; the scan (float x y z within a unit cube, unit float normals, uchar
// colours, faces as `list uchar int`, values as a scanner gives them, for
// text conversions) 27 a vertex and 13 a face; the splat (62 floats a point,
// no faces, FACES ignored) 248 a point. The content depends only on the
// arguments, and the records are streamed through a fixed buffer, so any size
// is written in constant memory.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/ply_fixture.h"

namespace {

using plyswap::testing::ByteOrder;

// Bytes gathered into a fixed buffer and written in large pieces.
class BufferedWriter {
public:
    explicit BufferedWriter(std::FILE* file) : file_(file) { buffer_.reserve(capacity); }
    void put(std::uint8_t byte) {
        buffer_.push_back(byte);
        if (buffer_.size() == capacity) {
            flush();
        }
    }
    void put_text(std::string_view text) {
        for (const char c : text) {
            put(static_cast<std::uint8_t>(c));
        }
    }
    void put_value(std::uint64_t value, ByteOrder order, int bytes = 4) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (order == ByteOrder::big ? bytes - 1 - i : i);
            put(static_cast<std::uint8_t>(value >> shift));
        }
    }
    // False when any write failed.
    bool flush() {
        if (!buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            ok_ = false;
        }
        buffer_.clear();
        return ok_;
    }

private:
    static constexpr std::size_t capacity = 1 << 20;
    std::FILE* file_;
    std::vector<std::uint8_t> buffer_;
    bool ok_ = true;
};

// A fixed-seed xorshift sequence: the same values on every run.
class Sequence {
public:
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    std::uint32_t state_ = 0x9e3779b9u;
};

// Three colour bytes from the sequence's next value.
void put_colour(BufferedWriter& out, Sequence& sequence) {
    const std::uint32_t colour = sequence.next();
    out.put(static_cast<std::uint8_t>(colour));
    out.put(static_cast<std::uint8_t>(colour >> 8));
    out.put(static_cast<std::uint8_t>(colour >> 16));
}

// Faces of a one-byte count 3 and three 4-byte indices of the vertices.
void put_triangles(BufferedWriter& out, Sequence& sequence, ByteOrder order, std::uint64_t vertices,
                   std::uint64_t faces) {
    for (std::uint64_t f = 0; f < faces; ++f) {
        out.put(3);
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t index = vertices == 0 ? 0 : sequence.next() % vertices;
            out.put_value(static_cast<std::uint32_t>(index), order);
        }
    }
}

void write_mesh(BufferedWriter& out, ByteOrder order, std::uint64_t vertices, std::uint64_t faces) {
    out.put_text(plyswap::testing::fixed_header(order, vertices, faces));
    Sequence sequence;
    for (std::uint64_t v = 0; v < vertices; ++v) {
        for (int i = 0; i < 4; ++i) {
            out.put_value(sequence.next(), order);
        }
        put_colour(out, sequence);
    }
    put_triangles(out, sequence, order, vertices, faces);
}

std::string declared_header(ByteOrder order, std::uint64_t vertices, std::uint64_t faces) {
    return "ply\n" + plyswap::testing::format_line(order) +
           "\ncomment declared layout\nelement vertex " + std::to_string(vertices) +
           "\nproperty double x\nproperty double y\nproperty double z\n"
           "property float nx\nproperty float ny\nproperty float nz\n"
           "property uchar red\nproperty uchar green\nproperty uchar blue\n"
           "element face " +
           std::to_string(faces) + "\nproperty list uint int vertex_indices\nend_header\n";
}

void write_declared(BufferedWriter& out, ByteOrder order, std::uint64_t vertices,
                    std::uint64_t faces) {
    out.put_text(declared_header(order, vertices, faces));
    Sequence sequence;
    for (std::uint64_t v = 0; v < vertices; ++v) {
        // Coordinates within a 2 km cube with every bit of a double's
        // precision used, as a survey's are: most need rounding as floats.
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t high = sequence.next();
            const double unit =
                static_cast<double>((high << 32 | sequence.next()) >> 11) / 9007199254740992.0;
            std::uint64_t bits = 0;
            const double coordinate = (unit - 0.5) * 2000.0;
            std::memcpy(&bits, &coordinate, sizeof bits);
            out.put_value(bits, order, 8);
        }
        for (int i = 0; i < 3; ++i) {
            out.put_value(sequence.next(), order);
        }
        put_colour(out, sequence);
    }
    for (std::uint64_t f = 0; f < faces; ++f) {
        out.put_value(3, order);
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t index = vertices == 0 ? 0 : sequence.next() % vertices;
            out.put_value(index, order);
        }
    }
}

std::string scan_header(ByteOrder order, std::uint64_t vertices, std::uint64_t faces) {
    return "ply\n" + plyswap::testing::format_line(order) + "\ncomment a scan\nelement vertex " +
           std::to_string(vertices) +
           "\nproperty float x\nproperty float y\nproperty float z\n"
           "property float nx\nproperty float ny\nproperty float nz\n"
           "property uchar red\nproperty uchar green\nproperty uchar blue\n"
           "element face " +
           std::to_string(faces) + "\nproperty list uchar int vertex_indices\nend_header\n";
}

// A value in [-1, 1) with every bit of a float's precision used.
float unit_value(Sequence& sequence) {
    return static_cast<float>(sequence.next()) / 2147483648.0f - 1.0f;
}

void put_float(BufferedWriter& out, float value, ByteOrder order) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    out.put_value(bits, order);
}

void write_scan(BufferedWriter& out, ByteOrder order, std::uint64_t vertices, std::uint64_t faces) {
    out.put_text(scan_header(order, vertices, faces));
    Sequence sequence;
    for (std::uint64_t v = 0; v < vertices; ++v) {
        for (int i = 0; i < 3; ++i) {
            put_float(out, unit_value(sequence), order);
        }
        float normal[3] = {unit_value(sequence), unit_value(sequence), unit_value(sequence)};
        const float length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        for (const float n : normal) {
            put_float(out, length > 0 ? n / length : 0.0f, order);
        }
        put_colour(out, sequence);
    }
    put_triangles(out, sequence, order, vertices, faces);
}

// 3D Gaussian splats of degree 3, in the common layout: position, normals
// (zero, as trainers write them), three colour coefficients and 45 more,
// opacity, three scales and a rotation; 62 floats a point, no faces.
void write_splat(BufferedWriter& out, ByteOrder order, std::uint64_t points) {
    std::string header = "ply\n" + plyswap::testing::format_line(order) + "\nelement vertex " +
                         std::to_string(points) + "\n";
    for (const char* name : {"x", "y", "z", "nx", "ny", "nz", "f_dc_0", "f_dc_1", "f_dc_2"}) {
        header += std::string("property float ") + name + "\n";
    }
    for (int k = 0; k < 45; ++k) {
        header += "property float f_rest_" + std::to_string(k) + "\n";
    }
    for (const char* name :
         {"opacity", "scale_0", "scale_1", "scale_2", "rot_0", "rot_1", "rot_2", "rot_3"}) {
        header += std::string("property float ") + name + "\n";
    }
    out.put_text(header + "end_header\n");
    Sequence sequence;
    for (std::uint64_t p = 0; p < points; ++p) {
        for (int i = 0; i < 62; ++i) {
            // Normals are zero; every other value a float of full precision.
            put_float(out, i >= 3 && i < 6 ? 0.0f : unit_value(sequence) * 4.0f, order);
        }
    }
}

bool parse_count(const char* text, std::uint64_t& count) {
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, count);
    return error == std::errc() && at == end && at != text;
}

int usage() {
    std::fprintf(stderr,
                 "usage: plyswap_make_mesh big|little VERTICES FACES OUTPUT "
                 "[declared|scan|splat]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view kind = argc == 6 ? argv[5] : "fixed";
    if ((argc != 5 && argc != 6) ||
        (kind != "fixed" && kind != "declared" && kind != "scan" && kind != "splat")) {
        return usage();
    }
    const std::string_view order_name = argv[1];
    if (order_name != "big" && order_name != "little") {
        return usage();
    }
    const ByteOrder order = order_name == "big" ? ByteOrder::big : ByteOrder::little;
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;
    if (!parse_count(argv[2], vertices) || !parse_count(argv[3], faces)) {
        return usage();
    }
    std::FILE* file = std::fopen(argv[4], "wb");
    if (file == nullptr) {
        std::perror(argv[4]);
        return 1;
    }
    BufferedWriter out(file);
    if (kind == "declared") {
        write_declared(out, order, vertices, faces);
    } else if (kind == "scan") {
        write_scan(out, order, vertices, faces);
    } else if (kind == "splat") {
        write_splat(out, order, vertices);
    } else {
        write_mesh(out, order, vertices, faces);
    }
    const bool written = out.flush();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "plyswap_make_mesh: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
