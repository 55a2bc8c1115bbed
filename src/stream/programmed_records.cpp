#include "stream/programmed_records.h"

#include <algorithm>
#include <cstring>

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

// Records of a program that keeps their sizes, read straight into the
// output's buffer (unless the input window is a view of a mapped file,
// which already spares the read's copy) and rewritten where they lie, so that each byte is
// copied only by the read and the write: as many as come whole, up to
// `most`. Bytes of a record not yet whole go back to the input window,
// where the rest of the walk finds them.
std::int64_t in_place(const codec::RecordProgram& program, InputWindow& in, OutputWindow& out,
                      std::int64_t most, ReshapeOutcome& outcome) {
    const std::size_t capacity = out.capacity();
    if (in.size() > capacity / 2) {
        return 0;
    }
    // What the window holds comes first.
    std::size_t kept = in.size();
    out.make_room(0, kept);
    std::memcpy(out.free_room().data(), in.bytes().data(), kept);
    in.consume(kept);
    std::int64_t done = 0;
    while (done < most && !out.failed()) {
        // Reads stay large: the buffer is handed over once half full.
        out.make_room(kept, capacity / 2);
        const std::span<std::uint8_t> room = out.free_room();
        const std::size_t read = in.read_around(room.subspan(kept));
        const std::size_t held = kept + read;
        const codec::ProgramRun run =
            codec::run_program(program, room.first(held), room.first(held), most - done);
        out.advance(run.out_bytes);
        kept = held - run.in_bytes;
        done += run.records;
        outcome.rounded += run.rounded;
        outcome.notes.negative_list_count =
            outcome.notes.negative_list_count || run.negative_list_count;
        if (run.refused_value || (run.records == 0 && read == 0)) {
            break;  // a value to refuse, the input's end, or a record longer than the buffer
        }
    }
    in.put_back({out.free_room().data(), kept});
    return done;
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
        std::int64_t done = codec::keeps_sizes(program) && !in.in_place()
                                ? in_place(program, in, out, todo, outcome)
                                : 0;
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
