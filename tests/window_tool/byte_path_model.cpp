/*
 * Replays a conversion on paper: a ModelBuilder holds the encoded input, and the two path
 * functions walk it in the order the engine should, recording each open, get, put and close. Both
 * start with the shared header step, whose result is the output offset where the body begins;
 * after that, separate input and output offsets advance together. The finished list is then
 * queried by output_after, which rebuilds a file from its puts, and by cell_before, which follows
 * what a byte cell holds. Both queries depend on the list being in execution order.
 */
#include "window_tool/byte_path_model.h"

namespace plyswap::testing {

namespace lines = failing_lines;
using Kind = FileOperation::Kind;

namespace {

// Appends operations in the order of the calls, so callers must call in execution order. It keeps
// the input so that each recorded get carries the byte it would read.
class ModelBuilder {
public:
    explicit ModelBuilder(Bytes input) : input_(std::move(input)) {}

    void open(const std::string& name, lines::Line line) {
        ops_.push_back({Kind::open, name, 0, line});
    }
    void close(const std::string& name, lines::Line line) {
        ops_.push_back({Kind::close, name, 0, line});
    }
    // The offset must lie inside the input, because the index is not checked.
    void get(std::int64_t offset, lines::Line line, int cell) {
        ops_.push_back(
            {Kind::read, "in.ply", offset, line, cell, input_[static_cast<std::size_t>(offset)]});
    }
    // The byte is passed in, since after a reversal it is not the one read last. Setting assigned
    // marks a byte that came from program text rather than from a get, which cell_before counts as
    // filling the cell.
    void put(std::int64_t offset, lines::Line line, int cell, std::uint8_t byte,
             bool assigned = false) {
        ops_.push_back({Kind::write, "out.ply", offset, line, cell, byte, assigned});
    }
    std::uint8_t in(std::int64_t offset) const { return input_[static_cast<std::size_t>(offset)]; }
    // Moves the list out, so it is the last call on a builder.
    std::vector<ModelOperation> take() { return std::move(ops_); }

private:
    Bytes input_;
    std::vector<ModelOperation> ops_;
};

// The header of the fixed layout: read to its end without writing, then
// read again from its first byte and copied, the format line of the other
// byte order written in place of line 2 (which is not read again). Gives the
// output offset the body starts at.
std::int64_t header_operations(ModelBuilder& model, const std::string& header,
                               ByteOrder input_order) {
    // The first pass has gets only, so a failure in it leaves the output without a single byte.
    for (std::size_t at = 0; at < header.size(); ++at) {
        model.get(static_cast<std::int64_t>(at), lines::header_get, 1);
    }
    const bool big_input = input_order == ByteOrder::big;
    // The format line names the order opposite to the input's, and its length differs:
    // binary_little_endian is three characters longer than binary_big_endian.
    const std::string new_format =
        format_line(big_input ? ByteOrder::little : ByteOrder::big) + "\n";
    const lines::Line character_put = big_input ? lines::little_endian_format_character_put
                                                : lines::big_endian_format_character_put;
    const lines::Line line_feed_put = big_input ? lines::little_endian_format_line_feed_put
                                                : lines::big_endian_format_line_feed_put;
    const std::size_t line_2_start = header.find('\n') + 1;
    const std::size_t line_3_start = header.find('\n', line_2_start) + 1;
    std::int64_t out = 0;
    // Copies the half-open range from..to as get and put pairs. The output offset runs on by
    // itself, because it no longer equals the input offset once the format line has changed
    // length.
    const auto copy = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; ++at) {
            const auto offset = static_cast<std::int64_t>(at);
            model.get(offset, lines::header_copy_get, 1);
            model.put(out++, lines::header_put, 1, model.in(offset));
        }
    };
    copy(0, line_2_start);
    for (std::size_t k = 0; k < new_format.size(); ++k) {
        // The line feed is put by a statement of its own, so the last character reports a
        // different line from the others.
        const bool feed = k + 1 == new_format.size();
        model.put(out++, feed ? line_feed_put : character_put, 1,
                  static_cast<std::uint8_t>(new_format[k]), true);
    }
    copy(line_3_start, header.size());
    return out;
}

}  // namespace

std::vector<ModelOperation> byte_path_operations(const Mesh& mesh, ByteOrder input_order) {
    // Needed for its length, which is where the body starts; it must be the same header that
    // encode_ply puts in front of the body.
    const std::string header = fixed_header(input_order, mesh.vertices.size(), mesh.faces.size());
    ModelBuilder model(encode_ply(mesh, input_order));
    model.open("in.ply", lines::open_input);
    model.open("out.ply", lines::open_output);
    std::int64_t out = header_operations(model, header, input_order);

    // Each 4-byte value: four gets into cells 1 to 4, then the cells put
    // back from 4 to 1; each 1-byte value: one get and one put through cell 1.
    auto in = static_cast<std::int64_t>(header.size());
    // For input bytes A B C D the gets fill cells 1 to 4, and the puts write D from cell 4 first,
    // then C, B and A.
    const auto reverse = [&](const lines::Line(&gets)[4], const lines::Line(&puts)[4]) {
        for (int k = 0; k < 4; ++k) {
            model.get(in + k, gets[k], k + 1);
        }
        for (int k = 0; k < 4; ++k) {
            model.put(out + k, puts[k], 4 - k, model.in(in + 3 - k));
        }
        in += 4;
        out += 4;
    };
    const auto copy = [&](lines::Line get, lines::Line put) {
        model.get(in, get, 1);
        model.put(out, put, 1, model.in(in));
        ++in;
        ++out;
    };
    // A vertex is four 4-byte values and three single bytes: 19 gets and 19 puts.
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        for (int value = 0; value < 4; ++value) {
            reverse(lines::vertex_value_get, lines::vertex_value_put);
        }
        for (int byte = 0; byte < 3; ++byte) {
            copy(lines::vertex_byte_get, lines::vertex_byte_put);
        }
    }
    // A face of three indices gives 1 + 3 * 4 = 13 gets and as many puts; an empty face gives just
    // its count byte.
    for (const auto& face : mesh.faces) {
        copy(lines::index_count_get, lines::index_count_put);
        for (std::size_t index = 0; index < face.size(); ++index) {
            reverse(lines::face_index_get, lines::face_index_put);
        }
    }
    model.close("in.ply", lines::close_input);
    model.close("out.ply", lines::close_output);
    return model.take();
}

std::vector<ModelOperation> declared_byte_path_operations(const PlyFile& file,
                                                          ByteOrder input_order) {
    const std::string header = declared_header(file, input_order);
    ModelBuilder model(encode_declared(file, input_order));
    model.open("in.ply", lines::open_input);
    model.open("out.ply", lines::open_output);
    std::int64_t out = header_operations(model, header, input_order);

    auto in = static_cast<std::int64_t>(header.size());
    // The line tables must have at least size entries: eight for values and items, four for
    // counts. A 2-byte value is got into cells 1 and 2 and put from cell 2, then cell 1; a single
    // byte is one get and one put.
    const auto value = [&](std::size_t size, const lines::Line* gets, const lines::Line* puts) {
        const auto n = static_cast<int>(size);
        for (int k = 0; k < n; ++k) {
            model.get(in + k, gets[k], k + 1);
        }
        for (int k = 0; k < n; ++k) {
            model.put(out + k, puts[k], n - k, model.in(in + n - 1 - k));
        }
        in += n;
        out += n;
    };
    for (const auto& element : file.elements) {
        for (const auto& record : element.records) {
            for (std::size_t p = 0; p < record.size(); ++p) {
                const PlyProperty& property = element.properties[p];
                // An empty count type marks a scalar, which is one value with no count in front.
                if (property.count_type.empty()) {
                    value(type_bytes(property.type), lines::declared_value_get,
                          lines::declared_value_put);
                    continue;
                }
                value(type_bytes(property.count_type), lines::declared_count_get,
                      lines::declared_count_put);
                // Entry 0 is the count, already moved above, so the items start at 1 and a list
                // holding just its count adds nothing more.
                for (std::size_t i = 1; i < record[p].size(); ++i) {
                    value(type_bytes(property.type), lines::declared_item_get,
                          lines::declared_item_put);
                }
            }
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
        // The index skip counts all operations, not puts alone, so it can be the same index a
        // fault test uses.
        if (op.kind != Kind::write || i == skip) {
            continue;
        }
        const auto at = static_cast<std::size_t>(op.offset);
        // A skipped put leaves a zero once a later put lands beyond it: without the put at 5, the
        // one at 6 grows the file to 7 bytes with 0 at 5. If the last put is skipped, the file is
        // a byte shorter.
        if (out.size() <= at) {
            out.resize(at + 1, 0);
        }
        out[at] = op.byte;
    }
    return out;
}

std::uint8_t cell_before(const std::vector<ModelOperation>& operations, std::size_t index,
                         int cell) {
    std::uint8_t value = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const ModelOperation& op = operations[i];
        const bool fills = op.kind == Kind::read || (op.kind == Kind::write && op.cell_assigned);
        if (fills && op.cell == cell) {
            value = op.byte;
        }
    }
    return value;
}

}  // namespace plyswap::testing
