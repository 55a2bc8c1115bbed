/*
 * Converts record bodies between text and binary by giving share_batches two callbacks: one cuts a
 * run of whole lines or records off the input, the other walks that run into the batch's own
 * output bytes. Batches taken back go through write_taken, which either puts their bytes into the
 * real output or asks for the one-thread walk. Each conversion then builds a source and a sink
 * over the caller's own windows and walks on from the record the batches reached. Both paths must
 * build them with the same settings, or the output would change at the seam.
 */
#include "stream/batched_walk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "codec/list_count.h"
#include "stream/batch_pool.h"
#include "stream/text_values.h"
#include "stream/value_streams.h"

namespace plyswap::stream {

namespace {

// A batch's output as bytes gathered, pointed at the next batch's in turn.
class BatchOutput final : public platform::OutputStream {
public:
    // Must be called before the first write, since bytes_ starts as null. The vector is borrowed
    // and must outlive the writes into it.
    void set(std::vector<std::uint8_t>& bytes) { bytes_ = &bytes; }
    platform::Transfer write(std::span<const std::uint8_t> bytes) override {
        bytes_->insert(bytes_->end(), bytes.begin(), bytes.end());
        // The whole span is reported as taken with error 0, so the window in front sees neither a
        // short write nor a failure.
        return {static_cast<std::int64_t>(bytes.size()), 0};
    }

private:
    std::vector<std::uint8_t>* bytes_ = nullptr;
};

// A batch's output window, kept from one time round the ring to the next
// as its input window is (see BatchInputs). The output is gathered into the
// batch's own bytes as the window fills, so a window as large as the input
// is enough.
struct BatchOutputWindow {
    // Members are built in the order they are declared, so `bytes` must stay ahead of `window`,
    // which is given it here.
    explicit BatchOutputWindow(std::size_t capacity) : window(bytes, capacity, 1, Backing::heap) {}
    BatchOutput bytes;
    OutputWindow window;
};

// Each batch's windows, for the helper working on it.
struct BatchWindows {
    explicit BatchWindows(std::size_t batches) : inputs(batches), outputs(batches) {}
    BatchInputs inputs;
    std::vector<std::unique_ptr<BatchOutputWindow>> outputs;
};

// Walks one batch with the source and writer the one-thread walk uses.
template <typename MakeSource, typename MakeSink>
void walk_batch(Batch& batch, const ply::RecordLayout& layout, std::size_t batch_bytes,
                BatchWindows& windows, MakeSource make_source, MakeSink make_sink) {
    InputWindow& input = windows.inputs.view(batch, batch_bytes);
    // A reference to the slot's own pointer, so a window made below stays there for the next batch
    // that uses this slot.
    std::unique_ptr<BatchOutputWindow>& kept = windows.outputs[batch.slot];
    if (!kept || kept->window.capacity() != input.capacity()) {
        kept = std::make_unique<BatchOutputWindow>(input.capacity());
    }
    // Clearing keeps the vector's storage for reuse. The kept window still points at the bytes of
    // the batch it served before, so it is redirected before the walk writes anything.
    batch.output.clear();
    kept->bytes.set(batch.output);
    OutputWindow& output = kept->window;
    auto source = make_source(input);
    auto sink = make_sink(output);
    codec::WalkNotes notes;
    const codec::WalkEnd end =
        codec::walk_records(layout, source, sink, notes, {batch.first_record, batch.records});
    // What the window still holds reaches batch.output only here, so this must come before the
    // batch is handed back.
    output.flush();
    // Every record whole, and every byte of the batch used by them.
    batch.plain = end == codec::WalkEnd::complete && input.size() == 0 && !input.fill();
    batch.negative_count = notes.negative_list_count;
}

// The element and record a record counted through the body is.
struct Place {
    const ply::ElementLayout* element = nullptr;
    std::int64_t record = 0;
};

// Subtracts each element's records until the count falls inside one. With elements of 8 and 12
// records, 10 gives the second element and record 2, and 8 gives its record 0. A count at or past
// the total gives a null element.
Place place_of(const ply::RecordLayout& layout, std::int64_t counted) {
    for (const ply::ElementLayout& element : layout.elements) {
        // Elements without fields are not part of the count, so nothing is subtracted for them.
        if (element.field_count == 0) {
            continue;
        }
        if (counted < element.records) {
            return {&element, counted};
        }
        counted -= element.records;
    }
    return {};
}

// Whole records of these properties at the start of `bytes`, at most
// `most`: how many, and their bytes.
std::pair<std::int64_t, std::size_t> whole_records(std::span<const ply::PropertyLayout> properties,
                                                   std::span<const std::uint8_t> bytes,
                                                   std::int64_t most, bool big_endian) {
    if (!ply::has_lists(properties)) {
        const std::uint64_t size = ply::bytes_without_list_items(properties);
        // With records of 12 bytes, 100 bytes and `most` at 20, this gives 8 records and 96 bytes;
        // the 4 bytes left over stay for a later cut.
        const auto records =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(most), bytes.size() / size);
        return {static_cast<std::int64_t>(records), static_cast<std::size_t>(records * size)};
    }
    std::int64_t records = 0;
    std::size_t at = 0;
    while (records < most) {
        // `end` runs ahead through the record being measured, while `at` stays behind the last
        // whole one, so giving up midway still returns a record boundary.
        std::size_t end = at;
        for (const ply::PropertyLayout& property : properties) {
            if (!property.is_list) {
                end += std::size_t{property.size} * property.repeat;
                continue;
            }
            // The count must be held whole before it is read. This also catches fixed values
            // before it that already ran past the bytes.
            if (bytes.size() < end + property.count_size) {
                return {records, at};
            }
            const codec::ListCount count = codec::read_list_count(
                bytes.data() + end, property.count_size, property.count_signed, big_endian);
            // Dividing instead of multiplying keeps a huge count from overflowing the sum below:
            // past this check, the items' bytes are at most bytes.size().
            if (count.items > bytes.size() / property.size) {
                return {records, at};
            }
            end += property.count_size + static_cast<std::size_t>(count.items) * property.size;
        }
        if (end > bytes.size()) {
            break;
        }
        at = end;
        ++records;
    }
    return {records, at};
}

// A batch taken back: its output written, unless the one-thread walk must
// take it over.
TakenBatch write_taken(Batch& batch, OutputWindow& output, codec::WalkNotes& notes) {
    // Nothing of the batch has been put yet, so the one-thread walk can redo it from its first
    // record without writing anything twice.
    if (!batch.plain) {
        return TakenBatch::walk_here;
    }
    output.put(batch.output);
    // Merged only for a batch whose output is used; one walked again sets the note itself.
    notes.negative_list_count = notes.negative_list_count || batch.negative_count;
    return output.failed() ? TakenBatch::stop : TakenBatch::next;
}

}  // namespace

codec::WalkEnd convert_text_to_binary(const ply::RecordLayout& layout, InputWindow& input,
                                      OutputWindow& output, const TextToBinary& how,
                                      const BatchedWalk& batching, codec::WalkNotes& notes,
                                      std::optional<codec::ValueFault>& fault) {
    const std::int64_t records = codec::walked_records(layout);
    const BatchSizing sizing = size_batches(batching);
    BatchWindows windows(sizing.batches);
    // The windows and sizing are held by reference, so they must outlive every use of this
    // callback; both are locals declared ahead of share_batches.
    const auto work = [&layout, how, &sizing, &windows](Batch& batch) {
        walk_batch(
            batch, layout, sizing.batch_bytes, windows,
            [&](InputWindow& in) { return TextValues(in, batch.first_line, how.cr_lines); },
            [&](OutputWindow& out) { return BinaryWriter(out, how.big_endian); });
    };
    const auto cut = [&](std::span<const std::uint8_t> bytes, std::int64_t given, Batch& batch) {
        // `records - given` is what the layout still expects, which keeps lines after the last
        // record out of the batches.
        return cut_text_lines(bytes, sizing.batch_bytes, how.cr_lines, records - given, batch);
    };
    const SharedEnd shared =
        share_batches(input, sizing, how.first_line, work, cut,
                      [&](Batch& batch) { return write_taken(batch, output, notes); });
    // A stopped run returns before the final walk, so `fault` is left as the caller passed it.
    if (shared.stopped) {
        return codec::WalkEnd::stopped;
    }
    TextValues source(input, shared.line, how.cr_lines);
    BinaryWriter sink(output, how.big_endian);
    const codec::WalkEnd end = codec::walk_records(layout, source, sink, notes, {shared.records});
    fault = source.fault();
    return end;
}

codec::WalkEnd convert_binary_to_text(const ply::RecordLayout& layout, InputWindow& input,
                                      OutputWindow& output, const BinaryToText& how,
                                      const BatchedWalk& batching, codec::WalkNotes& notes) {
    const BatchSizing sizing = size_batches(batching);
    BatchWindows windows(sizing.batches);
    const auto work = [&layout, how, &sizing, &windows](Batch& batch) {
        walk_batch(
            batch, layout, sizing.batch_bytes, windows,
            [&](InputWindow& in) { return BinaryValues(in, how.big_endian); },
            [&](OutputWindow& out) { return TextWriter(out, how.line_end, how.float_as_double); });
    };
    // Cuts at most what is left of one element, so a batch stays within records of a single shape.
    // Returning false means no batch can be cut here, either because the records are used up or
    // because not even one lies whole in the bytes looked at.
    const auto cut = [&](std::span<const std::uint8_t> bytes, std::int64_t given, Batch& batch) {
        const Place place = place_of(layout, given);
        if (place.element == nullptr) {
            return false;
        }
        const auto [count, size] =
            whole_records(layout.properties_of(*place.element),
                          bytes.first(std::min(bytes.size(), sizing.batch_bytes)),
                          place.element->records - place.record, how.big_endian);
        if (count == 0) {
            return false;
        }
        batch.bytes = bytes.first(size);
        batch.records = count;
        return true;
    };
    // The starting line is 0 because binary input has no lines to number.
    const SharedEnd shared = share_batches(input, sizing, 0, work, cut, [&](Batch& batch) {
        return write_taken(batch, output, notes);
    });
    if (shared.stopped) {
        return codec::WalkEnd::stopped;
    }
    BinaryValues source(input, how.big_endian);
    TextWriter sink(output, how.line_end, how.float_as_double);
    return codec::walk_records(layout, source, sink, notes, {shared.records});
}

}  // namespace plyswap::stream
