// The binary records of one element rewritten as a reshape plan asks, as a
// short list of steps worked out once from the layout and the plan: runs of
// bytes copied, skipped or with their bytes reversed, values given another
// type, lists read by their counts. Running it over a buffer of records
// does in a few calls per record what the walk over values does in several
// per value; anything it cannot do whole (a value its new type cannot hold,
// a record not held whole, output room run out) ends the run before that
// record, which the walk over values then takes, and says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ply/record_layout.h"
#include "ply/reshape_plan.h"

namespace plyswap::codec {

struct ProgramStep {
    enum class Kind : std::uint8_t {
        skip,     // `bytes` of the input left out
        copy,     // `bytes` copied as they are
        reverse,  // `count` values of `width` bytes, their bytes reversed
        convert,  // `count` values of type `from` written as `to`, `shift` added
        list,     // a list: its count, then its items, kept or left out
    };
    Kind kind = Kind::copy;
    std::uint32_t bytes = 0;
    std::uint8_t width = 0;
    std::uint32_t count = 0;
    ply::ValueType from = ply::ValueType::uint8;  // convert: values; list: items
    ply::ValueType to = ply::ValueType::uint8;
    std::int64_t shift = 0;  // added to integers: vertex indices merged
    // Lists only.
    bool kept = true;
    ply::ValueType count_from = ply::ValueType::uint8;
    ply::ValueType count_to = ply::ValueType::uint8;
};

struct RecordProgram {
    std::vector<ProgramStep> steps;
    bool big_in = false;
    bool big_out = false;
    // Records of one size: what one takes in the input and in the output.
    bool fixed = true;
    std::size_t in_size = 0;
    std::size_t out_size = 0;
    // Every record written as it is read: whole runs are copied at once.
    bool identity = false;
};

// The program for the records of `element` of `input`: `shifts`, when not
// empty, gives a number added to each field's integers (by the field's
// place in `input`).
RecordProgram compile_program(const ply::RecordLayout& input, const ply::ElementLayout& element,
                              const ply::ReshapePlan& plan, std::span<const std::int64_t> shifts,
                              bool big_in, bool big_out);

struct ProgramRun {
    std::int64_t records = 0;  // written whole
    std::size_t in_bytes = 0;  // that they took of the input
    std::size_t out_bytes = 0;
    std::uint64_t rounded = 0;  // values written as the nearest float
    bool negative_list_count = false;
    // The run ended before a record that holds a value its new type cannot
    // hold; otherwise it ended before a record that is not held whole in
    // the input or has no room in the output (or after `most`).
    bool refused_value = false;
};

// Whether every record is as long written as read: then `output` may be
// `input` itself, the records rewritten where they lie.
bool keeps_sizes(const RecordProgram& program);

// Rewrites up to `most` whole records from the start of `input` into
// `output`, each as long as it has room for.
ProgramRun run_program(const RecordProgram& program, std::span<const std::uint8_t> input,
                       std::span<std::uint8_t> output, std::int64_t most);

}  // namespace plyswap::codec
