/*
 * Runs one input's records through a reshape plan and gathers how the walk ended. The encodings
 * and any repair decide between the record programs and the walk over values; for the latter a
 * reader of values is built first, then a writer, and each pairing gets its own instance of one
 * walk. There the reader feeds a sink that applies the plan and writes. A refused value is put
 * into words at once, while the reader still stands where the walk stopped.
 */
#include "stream/reshaped_records.h"

#include "stream/programmed_records.h"
#include "stream/text_values.h"
#include "stream/value_streams.h"
#include "values/shown_bytes.h"
#include "values/thousands.h"

namespace plyswap::stream {

namespace {

template <typename Source, typename Writer>
ReshapeOutcome walk(const ply::RecordLayout& input, const ply::ReshapePlan& plan, Source& source,
                    Writer& writer, const ReshapeWalk& how, InputWindow& in) {
    ReshapeSink<Writer> sink(input, plan, writer, how.shifts, how.mends);
    ReshapeOutcome outcome;
    outcome.end = codec::walk_records(input, source, sink, outcome.notes, how.range);
    outcome.rounded = sink.rounded();
    // A stop alone does not mean a refused cast: the sink must hold a fault as well.
    if (outcome.end == codec::WalkEnd::stopped && sink.fault()) {
        const CastFault& fault = *sink.fault();
        std::string place;
        // Text is placed by its line, binary by the first byte of the value: a refused 4-byte
        // value that leaves the input at offset 1004 began at byte 1000.
        if constexpr (std::is_same_v<Source, TextValues>) {
            place = "line " + values::with_thousands(source.line());
        } else {
            // The value was taken from the input before it was refused.
            place = "byte " + values::with_thousands(in.offset() - fault.value_bytes);
        }
        outcome.cast_refusal = describe(fault, input, place);
    }
    if constexpr (std::is_same_v<Source, TextValues>) {
        outcome.value_fault = source.fault();
    }
    return outcome;
}

template <typename Source>
ReshapeOutcome to_output(const ply::RecordLayout& input, const ply::ReshapePlan& plan,
                         Source& source, InputWindow& in, OutputWindow& out,
                         const ReshapeWalk& how) {
    // Each writer takes only its own settings: big_out has no effect on text, nor line_end and
    // float_as_double on binary.
    if (how.text_out) {
        TextWriter writer(out, how.line_end, how.float_as_double);
        return walk(input, plan, source, writer, how, in);
    }
    BinaryWriter writer(out, how.big_out);
    return walk(input, plan, source, writer, how, in);
}

}  // namespace

std::string describe(const CastFault& fault, const ply::RecordLayout& input,
                     const std::string& place) {
    const ply::FieldLayout& field = input.fields[fault.field];
    std::string text =
        place + ", element " + values::escaped_bytes(input.name_of(input.elements[fault.element])) +
        ", record " + values::with_thousands(static_cast<std::uint64_t>(fault.record)) +
        ", property " + values::escaped_bytes(input.name_of(field));
    // In a list property either the count or an item may be at fault, so the text says which.
    if (field.is_list) {
        text += fault.in_list ? ", item " + std::to_string(fault.item) : ", its count";
    }
    return text + ": " + fault.problem;
}

ReshapeOutcome walk_reshaped(const ply::RecordLayout& input, const ply::ReshapePlan& plan,
                             InputWindow& in, OutputWindow& out, const ReshapeWalk& how) {
    // Differing byte orders do not matter here: big_in and big_out are left to the record
    // programs.
    if (!how.text_in && !how.text_out && !how.mends) {
        return walk_programmed(input, plan, in, out, how);
    }
    return walk_values(input, plan, in, out, how);
}

ReshapeOutcome walk_values(const ply::RecordLayout& input, const ply::ReshapePlan& plan,
                           InputWindow& in, OutputWindow& out, const ReshapeWalk& how) {
    if (how.text_in) {
        TextValues source(in, how.first_line, how.cr_lines);
        return to_output(input, plan, source, in, out, how);
    }
    BinaryValues source(in, how.big_in);
    return to_output(input, plan, source, in, out, how);
}

}  // namespace plyswap::stream
