// The ends of a walk over values: binary values read in either byte order,
// and values written as binary of either byte order or as text lines. A
// writer holds the record being written back until it is whole, as far as
// its buffer allows, so an input that ends inside a record leaves no part
// of it in the output.
#pragma once

#include <string_view>

#include "conversion/input_window.h"
#include "conversion/output_window.h"
#include "conversion/record_walk.h"

namespace plyswap::conversion {

class BinaryValues {
public:
    BinaryValues(InputWindow& input, bool big_endian) : input_(input), big_(big_endian) {}

    WalkEnd begin_record(const WalkPlace&) { return WalkEnd::complete; }
    WalkEnd value(const WalkPlace&, ValueType type, Number& number) {
        const std::size_t size = value_size(type);
        if (input_.size() < size && !input_.ensure(size)) {
            return input_.failure() ? WalkEnd::stopped : WalkEnd::input_ended;
        }
        number = number_from_bytes(input_.bytes().data(), type, big_);
        input_.consume(size);
        return WalkEnd::complete;
    }
    WalkEnd end_record(const WalkPlace&) { return WalkEnd::complete; }

private:
    InputWindow& input_;
    bool big_;
};

class BinaryWriter {
public:
    BinaryWriter(OutputWindow& output, bool big_endian) : output_(output), big_(big_endian) {}

    void begin_record(const WalkPlace&) { output_.mark_record(); }
    void value(const WalkPlace&, const Number& number) {
        const std::size_t size = value_size(number.type);
        number_to_bytes(number, output_.room(size), big_);
        output_.advance(size);
    }
    void end_record(const WalkPlace&) {}
    void abandon_record() { output_.drop_record(); }

private:
    OutputWindow& output_;
    bool big_;
};

class TextWriter {
public:
    // Each record's line ends with `line_end`.
    TextWriter(OutputWindow& output, std::string_view line_end)
        : output_(output), line_end_(line_end) {}

    void begin_record(const WalkPlace&) {
        output_.mark_record();
        first_ = true;
    }
    void value(const WalkPlace&, const Number& number) {
        char* at = reinterpret_cast<char*>(output_.room(longest_number_text + 1));
        std::size_t length = 0;
        if (!first_) {
            at[length++] = ' ';
        }
        first_ = false;
        length += write_number(number, at + length);
        output_.advance(length);
    }
    void end_record(const WalkPlace&) {
        output_.put({reinterpret_cast<const std::uint8_t*>(line_end_.data()), line_end_.size()});
    }
    void abandon_record() { output_.drop_record(); }

private:
    OutputWindow& output_;
    std::string_view line_end_;
    bool first_ = true;
};

}  // namespace plyswap::conversion
