#include "stream/programmed_records.h"

#include <algorithm>

#include "codec/record_program.h"

namespace plyswap::stream {

namespace {

// Adds what the walk over values found to what the programs found.
void add(ReshapeOutcome& total, ReshapeOutcome&& part) {
    total.end = part.end;
    total.rounded += part.rounded;
    total.notes.negative_list_count =
        total.notes.negative_list_count || part.notes.negative_list_count;
    total.notes.cut = part.notes.cut;
    total.value_fault = std::move(part.value_fault);
    total.cast_refusal = std::move(part.cast_refusal);
}

}  // namespace

ReshapeOutcome walk_programmed(const ply::RecordLayout& input, const ply::ReshapePlan& plan,
                               InputWindow& in, OutputWindow& out, const ReshapeWalk& how) {
    if (how.range.first != how.range.records_before) {
        // A walk that starts inside an element: none asks for it but by
        // values.
        return walk_values(input, plan, in, out, how);
    }
    ReshapeOutcome outcome;
    const std::span<const std::int64_t> shifts =
        how.shifts ? std::span<const std::int64_t>(*how.shifts) : std::span<const std::int64_t>();
    std::int64_t records_before = how.range.records_before;
    std::int64_t left = how.range.count;
    for (std::size_t e = how.range.from_element; e < input.elements.size() && left > 0; ++e) {
        const ply::ElementLayout& element = input.elements[e];
        if (element.field_count == 0) {
            continue;  // its records hold no byte
        }
        const codec::RecordProgram program =
            codec::compile_program(input, element, plan, shifts, how.big_in, how.big_out);
        const std::int64_t todo = std::min(element.records, left);
        std::int64_t done = 0;
        while (done < todo) {
            if (in.failure() || out.failed()) {
                outcome.end = codec::WalkEnd::stopped;
                return outcome;
            }
            // Reads and writes stay large: each buffer is topped up, or
            // handed over, once half used.
            if (in.size() < in.capacity() / 2 && !in.ended()) {
                in.fill();
            }
            if (out.free_room().size() < out.capacity() / 2) {
                out.make_room(0, out.capacity() / 2);
            }
            const codec::ProgramRun run =
                codec::run_program(program, in.bytes(), out.free_room(), todo - done);
            out.advance(run.out_bytes);
            in.consume(run.in_bytes);
            done += run.records;
            outcome.rounded += run.rounded;
            outcome.notes.negative_list_count =
                outcome.notes.negative_list_count || run.negative_list_count;
            if (run.records > 0) {
                continue;
            }
            if (!run.refused_value && !in.ended() && in.size() < in.capacity()) {
                in.fill();
                continue;
            }
            // The next record, by values.
            ReshapeWalk one = how;
            one.range.from_element = e;
            one.range.records_before = records_before;
            one.range.first = records_before + done;
            one.range.count = 1;
            add(outcome, walk_values(input, plan, in, out, one));
            if (outcome.end != codec::WalkEnd::complete) {
                return outcome;
            }
            ++done;
        }
        left -= todo;
        records_before += element.records;
    }
    if (in.failure() || out.failed()) {
        outcome.end = codec::WalkEnd::stopped;
    }
    return outcome;
}

}  // namespace plyswap::stream
