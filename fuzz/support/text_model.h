// What converting a text body to binary must give, worked out from the
// rules alone: the body split into lines and words, each word read by its
// type's grammar with the C library's own correctly rounded readers, the
// records written in the chosen byte order, and the first fault met with
// its place; or the records held whole when the text ends early, and what
// follows the last record.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace plyswap::fuzz {

enum class ModelType : std::uint8_t { i8, u8, i16, u16, i32, u32, f32, f64 };

struct ModelField {
    bool is_list = false;
    ModelType type = ModelType::i32;  // a scalar's, or a list's items'
    ModelType count = ModelType::u8;  // a list's count
};

struct ModelElement {
    std::int64_t records = 0;
    std::vector<ModelField> fields;
};

enum class ModelFault : std::uint8_t {
    none,
    not_a_number,
    out_of_range,
    too_long,
    missing_value,
    extra_value,
    blank_line,
};

struct TextOutcome {
    ModelFault fault = ModelFault::none;
    // Where the fault is.
    std::uint64_t line = 0;
    std::size_t element = 0;  // index into the elements
    std::int64_t record = 0;
    int field = -1;  // index into the element's fields; -1 for the record
    bool in_list = false;
    std::uint64_t item = 0;
    // Without a fault.
    bool input_ended_early = false;
    bool negative_count = false;
    std::vector<std::uint8_t> records;  // the binary records
    std::vector<std::uint8_t> tail;     // what follows the last record, kept
};

// `body` follows a header of `header_lines` lines, which end in lone CRs
// when `cr_lines`; `hold_back` is how many bytes of blank text after the
// last record can be dropped.
TextOutcome model_text_body(const std::vector<ModelElement>& elements, std::string_view body,
                            std::uint64_t header_lines, bool cr_lines, bool big_endian,
                            std::size_t hold_back);

}  // namespace plyswap::fuzz
