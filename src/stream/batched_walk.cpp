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

constexpr std::size_t output_window = std::size_t{1} << 20;

// A helper's windows, kept from one batch to the next: memory first
// touched costs more here than the work on a batch.
struct HelperWindows {
    explicit HelperWindows(std::size_t capacity)
        : input(in, capacity), output(out, output_window, 1) {}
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

// The shared loop: batches cut by `cut` from the input's unused bytes and
// given to the helpers until `cut` finds none, or a batch comes back that
// is not plain; then the one-thread walk goes on from the first record not
// written, at its line.
template <typename Cut, typename Rest>
codec::WalkEnd run_batches(InputWindow& input, OutputWindow& output, const BatchedWalk& batching,
                           const std::function<void(Batch&)>& work, codec::WalkNotes& notes,
                           std::uint64_t first_line, Cut cut, Rest rest) {
    std::int64_t done_records = 0;
    std::uint64_t done_line = first_line;
    std::optional<BatchPool> pool_made;
    if (batching.helpers >= 2) {
        pool_made.emplace(batching.helpers, work);
        // One helper alone only makes this thread wait for it.
        if (pool_made->helpers() < 2) {
            pool_made.reset();
        }
    }
    if (pool_made) {
        BatchPool& pool = *pool_made;
        std::size_t given_bytes = 0;  // held in the input for batches given
        std::int64_t given_records = 0;
        std::uint64_t given_line = first_line;
        bool cutting = true;
        for (;;) {
            while (cutting && pool.has_room()) {
                if (input.size() - given_bytes < batching.batch_bytes && !input.ended()) {
                    input.fill();
                }
                Batch& batch = pool.next_to_fill();
                if (!cut(input.bytes().subspan(given_bytes), given_records, batch)) {
                    cutting = false;
                    break;
                }
                batch.first_record = given_records;
                batch.first_line = given_line;
                given_bytes += batch.input.size();
                given_records += batch.records;
                given_line += static_cast<std::uint64_t>(batch.records);
                pool.give();
            }
            if (pool.empty()) {
                break;
            }
            Batch& batch = pool.take();
            if (!batch.plain) {
                pool.drop_all();
                break;
            }
            output.put(batch.output);
            input.consume(batch.input.size());
            given_bytes -= batch.input.size();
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
    const auto work = [&layout, how, &batching](Batch& batch) {
        walk_batch(
            batch, layout, batching.batch_bytes,
            [&](InputWindow& in) { return TextValues(in, batch.first_line, how.cr_lines); },
            [&](OutputWindow& out) { return BinaryWriter(out, how.big_endian); });
    };
    const auto cut = [&](std::span<const std::uint8_t> bytes, std::int64_t given, Batch& batch) {
        const std::size_t end = lines_cut(bytes, batching.batch_bytes, how.cr_lines);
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
    return run_batches(input, output, batching, work, notes, how.first_line, cut, rest);
}

codec::WalkEnd convert_binary_to_text(const ply::RecordLayout& layout, InputWindow& input,
                                      OutputWindow& output, const BinaryToText& how,
                                      const BatchedWalk& batching, codec::WalkNotes& notes) {
    const auto work = [&layout, how, &batching](Batch& batch) {
        walk_batch(
            batch, layout, batching.batch_bytes,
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
                          bytes.first(std::min(bytes.size(), batching.batch_bytes)),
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
    return run_batches(input, output, batching, work, notes, 0, cut, rest);
}

}  // namespace plyswap::stream
