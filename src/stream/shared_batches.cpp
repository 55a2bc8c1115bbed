#include "stream/shared_batches.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/processor_pin.h"

namespace plyswap::stream {

namespace {

// The stream behind a helper's window, which only ever views a batch's
// bytes and so never reads.
class NoBytes final : public platform::InputStream {
public:
    platform::Transfer read(std::span<std::uint8_t>) override { return {0, 0}; }
    bool rewind_to(std::uint64_t) override { return false; }
};

NoBytes no_bytes;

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

// The bytes of `batch` and of every later batch given, put back before
// those the input holds. Read in place, they lie just before them.
void put_back_unwalked(InputWindow& input, Batch& batch, BatchPool& pool) {
    if (input.in_place()) {
        std::size_t count = batch.bytes.size();
        while (!pool.empty()) {
            count += pool.take().bytes.size();
        }
        input.put_before(count);
        return;
    }
    std::vector<std::uint8_t> unwalked = std::move(batch.input);
    batch.input.clear();
    while (!pool.empty()) {
        const Batch& later = pool.take();
        unwalked.insert(unwalked.end(), later.bytes.begin(), later.bytes.end());
    }
    input.put_before(unwalked);
}

}  // namespace

BatchSizing size_batches(const BatchedWalk& batching) {
    BatchSizing sizing;
    const std::size_t floor = std::min<std::size_t>(batching.batch_bytes, std::size_t{32} << 10);
    sizing.batches = 2 * batching.helpers + 1;
    sizing.batch_bytes = std::clamp(batching.bytes_in_flight / sizing.batches, floor,
                                    std::max<std::size_t>(batching.batch_bytes, 1));
    sizing.batches = std::min(
        std::max<std::size_t>(batching.bytes_in_flight / sizing.batch_bytes, 3), sizing.batches);
    sizing.helpers = std::min(batching.helpers, sizing.batches - 1);
    return sizing;
}

SharedEnd share_batches(
    InputWindow& input, const BatchSizing& sizing, std::uint64_t first_line,
    const std::function<void(Batch&)>& work,
    const std::function<bool(std::span<const std::uint8_t>, std::int64_t, Batch&)>& cut,
    const std::function<TakenBatch(Batch&)>& take) {
    SharedEnd end{0, first_line, false};
    if (sizing.helpers < 2) {
        return end;
    }
    // This thread cuts and takes back the batches on a processor of its own
    // too; the helpers go round the others, then this one.
    const platform::ProcessorPin pin(
        platform::processor_for(platform::processor_ids(), sizing.helpers, 0));
    BatchPool pool(sizing.helpers, sizing.batches, work);
    // One helper alone only makes this thread wait for it.
    if (pool.helpers() < 2) {
        return end;
    }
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
            // Bytes read in place stay where they lie until the walk is
            // over; bytes read into the buffer are moved by the next fill.
            if (!input.in_place()) {
                batch.input.assign(batch.bytes.begin(), batch.bytes.end());
                batch.bytes = batch.input;
            }
            batch.first_record = given_records;
            batch.first_line = given_line;
            input.consume(batch.bytes.size());
            given_records += batch.records;
            given_line += static_cast<std::uint64_t>(batch.records);
            pool.give();
        }
        if (pool.empty()) {
            return end;
        }
        Batch& batch = pool.take();
        const TakenBatch taken = take(batch);
        if (taken == TakenBatch::walk_here) {
            put_back_unwalked(input, batch, pool);
            return end;
        }
        end.records += batch.records;
        end.line += static_cast<std::uint64_t>(batch.records);
        if (taken == TakenBatch::stop) {
            end.stopped = true;
            pool.drop_all();
            return end;
        }
    }
}

InputWindow& BatchInputs::view(const Batch& batch, std::size_t capacity) {
    // Room for any value, however small the batches.
    capacity = std::max<std::size_t>(capacity, 4096);
    std::unique_ptr<InputWindow>& window = windows_[batch.slot];
    if (!window || window->capacity() != capacity) {
        window = std::make_unique<InputWindow>(no_bytes, capacity, Backing::heap);
    }
    window->view(batch.bytes);
    return *window;
}

bool cut_text_lines(std::span<const std::uint8_t> bytes, std::size_t limit, bool cr_lines,
                    std::int64_t records_left, Batch& batch) {
    const std::size_t end = lines_cut(bytes, limit, cr_lines);
    if (end == 0) {
        return false;
    }
    const std::int64_t lines = lines_in(bytes.first(end), cr_lines);
    if (lines > records_left) {
        return false;
    }
    batch.bytes = bytes.first(end);
    batch.records = lines;
    return true;
}

}  // namespace plyswap::stream
