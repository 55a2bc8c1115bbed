#include "conversion/record_pass.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "conversion/record_blocks.h"
#include "conversion/statement_lines.h"
#include "values/counting_loop.h"

namespace plyswap::conversion {

namespace {

constexpr double vertex_four_byte_values = 4;
constexpr double vertex_one_byte_values = 3;
// Up to this many records of a kind a short input gives zero-filled records;
// past it the pass stops at the input's end instead of writing zeros.
constexpr double zero_fill_limit = 16777216.0;

// How many passes a counting loop from 1 to `limit` in steps of 1 makes.
std::int64_t passes_up_to(double limit) {
    return limit >= 1 ? static_cast<std::int64_t>(std::floor(limit)) : 0;
}

class RecordCopier {
public:
    RecordCopier(ConversionState& state, ConversionIo& io, files::Runtime& runtime)
        : state_(state), io_(io), runtime_(runtime) {}

    // Reads one byte at read_pos into the cell and advances.
    void get(values::ByteCell& cell, lines::Line line) {
        io_.get(state_.read_pos, cell);
        runtime_.after_statement(line);
        if (io_.past_end()) {
            state_.input_ended_early = true;
        }
        state_.read_pos += 1;
        runtime_.after_statement(line + 1);
    }

    void put(const values::ByteCell& cell, lines::Line line) {
        io_.put(state_.write_pos, cell);
        runtime_.after_statement(line);
        state_.write_pos += 1;
        runtime_.after_statement(line + 1);
    }

    void reverse_value(const lines::ReverseLines& at) {
        get(state_.cell_1, at.get[0]);
        reverse_value_rest(at);
    }

    // The rest of a value whose first byte is already in cell_1.
    void reverse_value_rest(const lines::ReverseLines& at) {
        get(state_.cell_2, at.get[1]);
        get(state_.cell_3, at.get[2]);
        get(state_.cell_4, at.get[3]);
        put(state_.cell_4, at.put[0]);
        put(state_.cell_3, at.put[1]);
        put(state_.cell_2, at.put[2]);
        put(state_.cell_1, at.put[3]);
    }

    void copy_byte(const lines::CopyLines& at) {
        get(state_.cell_1, at.get);
        put(state_.cell_1, at.put);
    }

    // For a count past the zero-fill limit, a record that would begin at or
    // past the input's end is not written: reads its first byte and tells
    // whether the input still had it.
    bool record_begins(const lines::Line first_get_line) {
        io_.get(state_.read_pos, state_.cell_1);
        runtime_.after_statement(first_get_line);
        if (io_.past_end()) {
            state_.input_ended_early = true;
            return false;
        }
        state_.read_pos += 1;
        runtime_.after_statement(first_get_line + 1);
        return true;
    }

    void vertex(bool first_byte_read) {
        values::CountingLoop<values::single> value(1, vertex_four_byte_values, 1);
        while (value.next_pass()) {
            runtime_.after_statement(lines::vertex_value_loop);
            if (first_byte_read) {
                first_byte_read = false;
                reverse_value_rest(lines::vertex_value);
            } else {
                reverse_value(lines::vertex_value);
            }
        }
        values::CountingLoop<values::single> byte(1, vertex_one_byte_values, 1);
        while (byte.next_pass()) {
            runtime_.after_statement(lines::vertex_byte_loop);
            copy_byte(lines::vertex_byte);
        }
    }

    void face(bool count_read) {
        if (count_read) {
            put(state_.cell_1, lines::face_index_count.put);
        } else {
            copy_byte(lines::face_index_count);
        }
        state_.index_count = static_cast<values::single>(values::char_code(state_.cell_1));
        runtime_.after_statement(lines::take_index_count);
        values::CountingLoop<values::single> index(1, state_.index_count, 1);
        while (index.next_pass()) {
            runtime_.after_statement(lines::face_index_loop);
            reverse_value(lines::face_index);
        }
    }

private:
    ConversionState& state_;
    ConversionIo& io_;
    files::Runtime& runtime_;
};

}  // namespace

void record_pass(ConversionState& state, ConversionIo& io, files::Runtime& runtime,
                 const ConversionOptions& options) {
    RecordCopier copier(state, io, runtime);
    std::optional<RecordBlocks> blocks;
    if (options.block_transfers) {
        blocks.emplace(state, io, runtime, options.block_bytes);
    }

    const std::int64_t vertices = passes_up_to(state.vertex_count);
    const bool vertices_stop_at_end = state.vertex_count > zero_fill_limit;
    for (std::int64_t vertex = 1; vertex <= vertices; ++vertex) {
        // Whole records in blocks while nothing else needs attention; the
        // record the blocks step aside at goes byte by byte.
        if (blocks) {
            if (const std::int64_t copied =
                    blocks->copy_vertices(vertices - vertex + 1, !vertices_stop_at_end)) {
                vertex += copied - 1;
                continue;
            }
        }
        runtime.after_statement(lines::vertex_loop);
        if (vertices_stop_at_end) {
            if (!copier.record_begins(lines::vertex_value.get[0])) {
                break;
            }
            copier.vertex(true);
        } else {
            copier.vertex(false);
        }
    }

    const bool faces_stop_at_end = static_cast<double>(state.face_count) > zero_fill_limit;
    for (std::int64_t face = 1; face <= state.face_count; ++face) {
        if (blocks) {
            if (const std::int64_t copied =
                    blocks->copy_faces(state.face_count - face + 1, !faces_stop_at_end)) {
                face += copied - 1;
                continue;
            }
        }
        runtime.after_statement(lines::face_loop);
        if (faces_stop_at_end) {
            if (!copier.record_begins(lines::face_index_count.get)) {
                break;
            }
            copier.face(true);
        } else {
            copier.face(false);
        }
    }
}

}  // namespace plyswap::conversion
