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

// A batch's bytes as an input, and its output as bytes gathered; each
// pointed at the next batch's in turn.
class BatchInput final : public platform::InputStream {
public:
    void set(std::span<const std::uint8_t> bytes) { bytes_ = bytes; }
    platform::Transfer read(std::span<std::uint8_t> buffer) override {
        const std::size_t count = std::min(buffer.size(), bytes_.size());
        std::memcpy(buffer.data(), bytes_.data(), count);
        bytes_ = bytes_.subspan(count);
        return {static_cast<std::int64_t>(count), 0};
    }
    bool rewind_to(std::uint64_t) override { return false; }

private:
    std::span<const std::uint8_t> bytes_;
};

class BatchOutput final : public platform::OutputStream {
public:
    void set(std::vector<std::uint8_t>& bytes) { bytes_ = &bytes; }
    platform::Transfer write(std::span<const std::uint8_t> bytes) override {
        bytes_->insert(bytes_->end(), bytes.begin(), bytes.end());
        return {static_cast<std::int64_t>(bytes.size()), 0};
    }

private:
    std::vector<std::uint8_t>* bytes_ = nullptr;
};

// A helper's windows, kept from one batch to the next: memory first
// touched costs more here than the work on a batch. The output is gathered
// into the batch's own bytes as the window fills, so a window as large as
// the input is enough.
struct HelperWindows {
    explicit HelperWindows(std::size_t capacity)
        : input(in, capacity, Backing::heap), output(out, capacity, 1, Backing::heap) {}
    BatchInput in;
    BatchOutput out;
    InputWindow input;
    OutputWindow output;
};

// Walks one batch with the source and writer the one-thread walk uses.
template <typename MakeSource, typename MakeSink>
void walk_batch(Batch& batch, const ply::RecordLayout& layout, std::size_t batch_bytes,
                MakeSource make_source, MakeSink make_sink) {
    // Room for any batch's input in one buffer, and no less than a value needs.
    const std::size_t capacity = std::max<std::size_t>(batch_bytes, 4096);
    thread_local std::unique_ptr<HelperWindows> windows;
    if (!windows || windows->input.capacity() != capacity) {
        windows = std::make_unique<HelperWindows>(capacity);
    }
    batch.output.clear();
    windows->in.set(batch.input);
    windows->out.set(batch.output);
    InputWindow& input = windows->input;
    input.restart();
    OutputWindow& output = windows->output;
    auto source = make_source(input);
    auto sink = make_sink(output);
    codec::WalkNotes notes;
    const codec::WalkEnd end =
        codec::walk_records(layout, source, sink, notes, {batch.first_record, batch.records});
    output.flush();
    // Every record whole, and every byte of the batch used by them.
    batch.plain = end == codec::WalkEnd::complete && input.size() == 0 && !input.fill();
    batch.negative_count = notes.negative_list_count;
}

// Where the batch of text lines that starts `bytes` ends: just after its
// last line end within `limit` bytes, so that no CR LF is split; 0 when it
// has none.
std::size_t lines_cut(std::span<const std::uint8_t> bytes, std::size_t limit, bool cr_lines) {
    const std::size_t within = std::min(bytes.size(), limit);
    for (std::size_t i = within; i-- > 0;) {
        if (bytes[i] == '\n' || (cr_lines && bytes[i] == '\r')) {
            return i + 1;
        }
    }
    return 0;
}

// Lines in text that ends with a line end: after a header of lone CRs each
// CR and LF ends one; otherwise an LF, a CR LF or a lone CR.
std::int64_t lines_in(std::span<const std::uint8_t> text, bool cr_lines) {
    // Most text has no CR: its LFs are counted by a loop the compiler
    // vectorises, as the walk byte by byte below would cost this thread,
    // which cuts every batch, more than a helper takes for one.
    if (std::memchr(text.data(), '\r', text.size()) == nullptr) {
        return std::count(text.begin(), text.end(), std::uint8_t{'\n'});
    }
    std::int64_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t byte = text[i];
        if (byte == '\n') {
            ++lines;
        } else if (byte == '\r') {
            const bool pair = !cr_lines && i + 1 < text.size() && text[i + 1] == '\n';
            lines += pair ? 0 : 1;
        }
    }
    return lines;
}

// The element and record a record counted through the body is.
struct Place {
    const ply::ElementLayout* element = nullptr;
    std::int64_t record = 0;
};

Place place_of(const ply::RecordLayout& layout, std::int64_t counted) {
    for (const ply::ElementLayout& element : layout.elements) {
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
        const auto records =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(most), bytes.size() / size);
        return {static_cast<std::int64_t>(records), static_cast<std::size_t>(records * size)};
    }
    std::int64_t records = 0;
    std::size_t at = 0;
    while (records < most) {
        std::size_t end = at;
        for (const ply::PropertyLayout& property : properties) {
            if (!property.is_list) {
                end += std::size_t{property.size} * property.repeat;
                continue;
            }
            if (bytes.size() < end + property.count_size) {
                return {records, at};
            }
            const codec::ListCount count = codec::read_list_count(
                bytes.data() + end, property.count_size, property.count_signed, big_endian);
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

// The batches' size and count for the helpers asked for: two batches a
// helper and one more, each as large as asked while all of them fit in the
// bytes allowed in flight, smaller past that down to a floor, and fewer
// batches (with as many helpers as they keep busy) past the floor.
struct Sizing {
    std::size_t helpers = 0;
    std::size_t batches = 0;
    std::size_t batch_bytes = 0;
};

Sizing size_batches(const BatchedWalk& batching) {
    Sizing sizing;
    const std::size_t floor = std::min<std::size_t>(batching.batch_bytes, std::size_t{32} << 10);
    sizing.batches = 2 * batching.helpers + 1;
    sizing.batch_bytes = std::clamp(batching.bytes_in_flight / sizing.batches, floor,
                                    std::max<std::size_t>(batching.batch_bytes, 1));
    sizing.batches = std::min(
        std::max<std::size_t>(batching.bytes_in_flight / sizing.batch_bytes, 3), sizing.batches);
    sizing.helpers = std::min(batching.helpers, sizing.batches - 1);
    return sizing;
}

// The shared loop: batches cut by `cut` from the input's unused bytes and
// given to the helpers until `cut` finds none, or a batch comes back that
// is not plain; then the one-thread walk goes on from the first record not
// written, at its line. A batch holds a copy of its input, so the input's
// buffer only holds what is not yet given, and the batches not written are
// put back before it for the one-thread walk.
template <typename Cut, typename Rest>
codec::WalkEnd run_batches(InputWindow& input, OutputWindow& output, const Sizing& sizing,
                           const std::function<void(Batch&)>& work, codec::WalkNotes& notes,
                           std::uint64_t first_line, Cut cut, Rest rest) {
    std::int64_t done_records = 0;
    std::uint64_t done_line = first_line;
    std::optional<BatchPool> pool_made;
    if (sizing.helpers >= 2) {
        pool_made.emplace(sizing.helpers, sizing.batches, work);
        // One helper alone only makes this thread wait for it.
        if (pool_made->helpers() < 2) {
            pool_made.reset();
        }
    }
    if (pool_made) {
        BatchPool& pool = *pool_made;
        std::int64_t given_records = 0;
        std::uint64_t given_line = first_line;
        bool cutting = true;
        for (;;) {
            while (cutting && pool.has_room()) {
                if (input.size() < sizing.batch_bytes && !input.ended()) {
                    input.fill();
                }
                Batch& batch = pool.next_to_fill();
                if (!cut(input.bytes(), given_records, batch)) {
                    cutting = false;
                    break;
                }
                batch.first_record = given_records;
                batch.first_line = given_line;
                input.consume(batch.input.size());
                given_records += batch.records;
                given_line += static_cast<std::uint64_t>(batch.records);
                pool.give();
            }
            if (pool.empty()) {
                break;
            }
            Batch& batch = pool.take();
            if (!batch.plain) {
                std::vector<std::uint8_t> unwritten = std::move(batch.input);
                batch.input.clear();
                while (!pool.empty()) {
                    const Batch& later = pool.take();
                    unwritten.insert(unwritten.end(), later.input.begin(), later.input.end());
                }
                input.put_before(unwritten);
                break;
            }
            output.put(batch.output);
            done_records += batch.records;
            done_line += static_cast<std::uint64_t>(batch.records);
            notes.negative_list_count = notes.negative_list_count || batch.negative_count;
            if (output.failed()) {
                return codec::WalkEnd::stopped;
            }
        }
    }
    pool_made.reset();
    return rest(done_records, done_line);
}

}  // namespace

codec::WalkEnd convert_text_to_binary(const ply::RecordLayout& layout, InputWindow& input,
                                      OutputWindow& output, const TextToBinary& how,
                                      const BatchedWalk& batching, codec::WalkNotes& notes,
                                      std::optional<codec::ValueFault>& fault) {
    const std::int64_t records = codec::walked_records(layout);
    const Sizing sizing = size_batches(batching);
    const auto work = [&layout, how, &sizing](Batch& batch) {
        walk_batch(
            batch, layout, sizing.batch_bytes,
            [&](InputWindow& in) { return TextValues(in, batch.first_line, how.cr_lines); },
            [&](OutputWindow& out) { return BinaryWriter(out, how.big_endian); });
    };
    const auto cut = [&](std::span<const std::uint8_t> bytes, std::int64_t given, Batch& batch) {
        const std::size_t end = lines_cut(bytes, sizing.batch_bytes, how.cr_lines);
        if (end == 0) {
            return false;
        }
        const std::int64_t lines = lines_in(bytes.first(end), how.cr_lines);
        // The last records, and what follows them, are the one-thread walk's.
        if (lines > records - given) {
            return false;
        }
        batch.input.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
        batch.records = lines;
        return true;
    };
    const auto rest = [&](std::int64_t from, std::uint64_t line) {
        TextValues source(input, line, how.cr_lines);
        BinaryWriter sink(output, how.big_endian);
        const codec::WalkEnd end = codec::walk_records(layout, source, sink, notes, {from});
        fault = source.fault();
        return end;
    };
    return run_batches(input, output, sizing, work, notes, how.first_line, cut, rest);
}

codec::WalkEnd convert_binary_to_text(const ply::RecordLayout& layout, InputWindow& input,
                                      OutputWindow& output, const BinaryToText& how,
                                      const BatchedWalk& batching, codec::WalkNotes& notes) {
    const Sizing sizing = size_batches(batching);
    const auto work = [&layout, how, &sizing](Batch& batch) {
        walk_batch(
            batch, layout, sizing.batch_bytes,
            [&](InputWindow& in) { return BinaryValues(in, how.big_endian); },
            [&](OutputWindow& out) { return TextWriter(out, how.line_end, how.float_as_double); });
    };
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
        batch.input.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        batch.records = count;
        return true;
    };
    const auto rest = [&](std::int64_t from, std::uint64_t) {
        BinaryValues source(input, how.big_endian);
        TextWriter sink(output, how.line_end, how.float_as_double);
        return codec::walk_records(layout, source, sink, notes, {from});
    };
    return run_batches(input, output, sizing, work, notes, 0, cut, rest);
}

}  // namespace plyswap::stream
