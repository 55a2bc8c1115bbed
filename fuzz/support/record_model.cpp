/*
 * Builds the fixed records, vertices first and then faces, with one RecordReader carrying the
 * input position through both loops. A vertex is four reversed 4-byte values and three copied
 * bytes; a face is a count byte and that many reversed 4-byte values. Past the end of the input
 * the reader gives zeros, so the remaining records are still written, unless their count is above
 * fill_limit: that loop then stops before the next record.
 */
#include "support/record_model.h"

#include <cmath>

namespace plyswap::fuzz {

namespace {

constexpr double fill_limit = 16777216.0;
constexpr double vertex_bytes = 19;

class RecordReader {
public:
    RecordReader(std::span<const std::uint8_t> input, std::size_t from, RecordModel& model)
        : input_(input), at_(from), model_(model) {}

    bool at_end() const { return at_ >= input_.size(); }

    std::uint8_t next() {
        if (at_end()) {
            model_.input_ended = true;
            // Moves on past the end too, so read_end counts the bytes asked for and can exceed the
            // input's size.
            ++at_;
            return 0;
        }
        return input_[at_++];
    }

    void reversed_value() {
        std::uint8_t value[4];
        for (std::uint8_t& byte : value) {
            byte = next();
        }
        // The zeros of a value cut short come out first: AB CD and then the end gives 00 00 CD AB.
        for (int i = 3; i >= 0; --i) {
            model_.records.push_back(value[i]);
        }
    }

    void copied_byte() { model_.records.push_back(next()); }

    std::size_t position() const { return at_; }

private:
    std::span<const std::uint8_t> input_;
    std::size_t at_;
    RecordModel& model_;
};

// The number of records a count stands for: its whole part, none below 1.
double records_of(double count) {
    // 2.7 stands for 2 records, 0.5 and negative counts for none.
    return count >= 1 ? std::floor(count) : 0;
}

}  // namespace

RecordModel model_records(std::span<const std::uint8_t> input, std::size_t from,
                          double vertex_count, std::int64_t face_count) {
    RecordModel model;
    RecordReader reader(input, from, model);

    const bool vertices_stop_at_end = vertex_count > fill_limit;
    for (double vertex = 0; vertex < records_of(vertex_count); ++vertex) {
        // Looked at only between records, so a vertex already begun is completed with zeros.
        if (vertices_stop_at_end && reader.at_end()) {
            model.input_ended = true;
            break;
        }
        for (int value = 0; value < 4; ++value) {
            reader.reversed_value();
        }
        for (int byte = 0; byte < 3; ++byte) {
            reader.copied_byte();
        }
    }

    const bool faces_stop_at_end = static_cast<double>(face_count) > fill_limit;
    for (std::int64_t face = 0; face < face_count; ++face) {
        if (faces_stop_at_end && reader.at_end()) {
            model.input_ended = true;
            break;
        }
        // Past the end this is 0, so a face made up there is a single zero byte without indices.
        const std::uint8_t indices = reader.next();
        model.last_count = indices;
        model.records.push_back(indices);
        for (int index = 0; index < indices; ++index) {
            reader.reversed_value();
        }
    }
    model.read_end = reader.position();
    return model;
}

// The zeros written when the input ends right after the header: 19 for a vertex, 1 for a face.
// Counts of 2.5 and 3 give 38 + 3 = 41. A count above fill_limit adds nothing, because its loop
// stops at once.
double zero_fill_bytes(double vertex_count, std::int64_t face_count) {
    double bytes = 0;
    if (vertex_count <= fill_limit) {
        bytes += vertex_bytes * records_of(vertex_count);
    }
    if (face_count > 0 && static_cast<double>(face_count) <= fill_limit) {
        bytes += static_cast<double>(face_count);
    }
    return bytes;
}

}  // namespace plyswap::fuzz
