// The ends of a walk over values: binary values read in either byte order,
// and values written as binary of either byte order or as text lines. A
// writer holds the record being written back until it is whole, as far as
// its buffer allows, so an input that ends inside a record leaves no part
// of it in the output.
#pragma once

#include <string_view>

#include "codec/record_walk.h"
#include "stream/input_window.h"
#include "stream/output_window.h"

namespace plyswap::stream {

class BinaryValues {
public:
    BinaryValues(InputWindow& input, bool big_endian) : input_(input), big_(big_endian) {}

    codec::WalkEnd begin_record(const codec::WalkPlace&) { return codec::WalkEnd::complete; }
    codec::WalkEnd value(const codec::WalkPlace&, ply::ValueType type, codec::Number& number) {
        const std::size_t size = ply::value_size(type);
        if (input_.size() < size && !input_.ensure(size)) {
            return input_.failure() ? codec::WalkEnd::stopped : codec::WalkEnd::input_ended;
        }
        number = codec::number_from_bytes(input_.bytes().data(), type, big_);
        input_.consume(size);
        return codec::WalkEnd::complete;
    }
    codec::WalkEnd end_record(const codec::WalkPlace&) { return codec::WalkEnd::complete; }

private:
    InputWindow& input_;
    bool big_;
};

class BinaryWriter {
public:
    BinaryWriter(OutputWindow& output, bool big_endian) : output_(output), big_(big_endian) {}

    void begin_record(const codec::WalkPlace&) { output_.mark_record(); }
    void value(const codec::WalkPlace&, const codec::Number& number) {
        const std::size_t size = ply::value_size(number.type);
        codec::number_to_bytes(number, output_.room(size), big_);
        output_.advance(size);
    }
    void end_record(const codec::WalkPlace&) {}
    void abandon_record() { output_.drop_record(); }

private:
    OutputWindow& output_;
    bool big_;
};

class TextWriter {
public:
    // Each record's line ends with `line_end`. With `float_as_double`, a
    // float is written as the shortest text whose value as a double is the
    // float's value exactly, for readers that read every value as a double.
    TextWriter(OutputWindow& output, std::string_view line_end, bool float_as_double = false)
        : output_(output), line_end_(line_end), float_as_double_(float_as_double) {}

    void begin_record(const codec::WalkPlace&) {
        output_.mark_record();
        first_ = true;
    }
    void value(const codec::WalkPlace&, const codec::Number& number) {
        char* at = reinterpret_cast<char*>(output_.room(codec::longest_number_text + 1));
        std::size_t length = 0;
        if (!first_) {
            at[length++] = ' ';
        }
        first_ = false;
        if (float_as_double_ && number.type == ply::ValueType::float32) {
            codec::Number wide;
            wide.type = ply::ValueType::float64;
            wide.real = number.single;
            length += codec::write_number(wide, at + length);
        } else {
            length += codec::write_number(number, at + length);
        }
        output_.advance(length);
    }
    void end_record(const codec::WalkPlace&) {
        output_.put({reinterpret_cast<const std::uint8_t*>(line_end_.data()), line_end_.size()});
    }
    void abandon_record() { output_.drop_record(); }

private:
    OutputWindow& output_;
    std::string_view line_end_;
    bool float_as_double_;
    bool first_ = true;
};

}  // namespace plyswap::stream
