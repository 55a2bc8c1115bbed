/*
 * Builds the expected list of opens, gets, puts and closes for one conversion, and replays such a
 * list. byte_path_operations walks the header and then the body of the encoded mesh, keeping
 * separate read and write offsets, and records each step through ModelBuilder in the order it
 * happens. output_after and cell_before go through that list from its start to work out the output
 * file or a cell at a given point, so the order of the entries matters as much as their contents.
 */
#include "conversion/byte_path_model.h"

namespace plyswap::testing {

namespace lines = conversion::lines;
using Kind = FileOperation::Kind;

namespace {

class ModelBuilder {
public:
    explicit ModelBuilder(Bytes input) : input_(std::move(input)) {}

    void open(const std::string& name, lines::Line line) {
        ops_.push_back({Kind::open, name, 0, line});
    }
    void close(const std::string& name, lines::Line line) {
        ops_.push_back({Kind::close, name, 0, line});
    }
    void get(std::int64_t offset, lines::Line line, int cell) {
        // The byte comes from the encoded input, so the offset has to lie inside it.
        ops_.push_back(
            {Kind::read, "in.ply", offset, line, cell, input_[static_cast<std::size_t>(offset)]});
    }
    void put(std::int64_t offset, lines::Line line, int cell, std::uint8_t byte,
             bool assigned = false) {
        ops_.push_back({Kind::write, "out.ply", offset, line, cell, byte, assigned});
    }
    std::uint8_t in(std::int64_t offset) const { return input_[static_cast<std::size_t>(offset)]; }
    // Moves the list out, so it comes after the last recorded operation.
    std::vector<ModelOperation> take() { return std::move(ops_); }

private:
    Bytes input_;
    std::vector<ModelOperation> ops_;
};

}  // namespace

std::vector<ModelOperation> byte_path_operations(const Mesh& mesh) {
    // Searched for line ends and measured for where the body starts; the bytes themselves come
    // from the encoded mesh, so the two have to agree on the header.
    const std::string header =
        fixed_header(ByteOrder::big, mesh.vertices.size(), mesh.faces.size());
    ModelBuilder model(encode_ply(mesh, ByteOrder::big));
    model.open("in.ply", lines::open_input);
    model.open("out.ply", lines::open_output);

    // The header is copied byte for byte; once line 2 has been copied, the
    // new format line is written over it from its first byte.
    const std::size_t line_2_start = header.find('\n') + 1;
    const std::size_t line_2_end = header.find('\n', line_2_start);
    const std::string new_format = format_line(ByteOrder::little) + "\n";
    std::int64_t out = 0;
    for (std::size_t at = 0; at < header.size(); ++at) {
        const auto offset = static_cast<std::int64_t>(at);
        model.get(offset, lines::get_header_byte, 1);
        model.put(out++, lines::put_header_byte, 1, model.in(offset));
        if (at == line_2_end) {
            out = static_cast<std::int64_t>(line_2_start);
            for (std::size_t k = 0; k < new_format.size(); ++k) {
                const bool feed = k + 1 == new_format.size();
                model.put(
                    out++,
                    feed ? lines::put_little_endian_line_feed : lines::put_little_endian_character,
                    1, static_cast<std::uint8_t>(new_format[k]), true);
            }
        }
    }

    auto in = static_cast<std::int64_t>(header.size());
    // Four gets fill cells 1 to 4, then the puts empty them from 4 down to 1: input bytes 1 2 3 4
    // go out as 4 3 2 1. Both offsets move on only after the last put, since the puts still look
    // back at the input.
    const auto reverse = [&](const lines::ReverseLines& at) {
        for (int k = 0; k < 4; ++k) {
            model.get(in + k, at.get[k], k + 1);
        }
        for (int k = 0; k < 4; ++k) {
            model.put(out + k, at.put[k], 4 - k, model.in(in + 3 - k));
        }
        in += 4;
        out += 4;
    };
    const auto copy = [&](const lines::CopyLines& at) {
        model.get(in, at.get, 1);
        model.put(out, at.put, 1, model.in(in));
        ++in;
        ++out;
    };
    // A vertex is four reversed 4-byte values and three copied bytes, 19 bytes in all.
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        for (int value = 0; value < 4; ++value) {
            reverse(lines::vertex_value);
        }
        for (int byte = 0; byte < 3; ++byte) {
            copy(lines::vertex_byte);
        }
    }
    for (const auto& face : mesh.faces) {
        copy(lines::face_index_count);
        for (std::size_t index = 0; index < face.size(); ++index) {
            reverse(lines::face_index);
        }
    }
    model.close("in.ply", lines::close_input);
    model.close("out.ply", lines::close_output);
    return model.take();
}

Bytes output_after(const std::vector<ModelOperation>& operations, std::size_t count,
                   std::size_t skip) {
    Bytes out;
    for (std::size_t i = 0; i < count && i < operations.size(); ++i) {
        const ModelOperation& op = operations[i];
        // skip is an index into the whole list, opens and gets included, not a count of puts.
        if (op.kind != Kind::write || i == skip) {
            continue;
        }
        const auto at = static_cast<std::size_t>(op.offset);
        if (out.size() <= at) {
            // A gap reads as zeros: a put at offset 6 into 4 bytes gives 7, with 4 and 5 zero.
            out.resize(at + 1, 0);
        }
        // A later put wins, so skipping one of the new format line can leave the byte copied there
        // earlier.
        out[at] = op.byte;
    }
    return out;
}

std::uint8_t cell_before(const std::vector<ModelOperation>& operations, std::size_t index,
                         int cell) {
    std::uint8_t value = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const ModelOperation& op = operations[i];
        // A plain put only writes out what the cell already holds, so it leaves the value alone.
        const bool fills = op.kind == Kind::read || (op.kind == Kind::write && op.cell_assigned);
        if (fills && op.cell == cell) {
            value = op.byte;
        }
    }
    return value;
}

}  // namespace plyswap::testing
