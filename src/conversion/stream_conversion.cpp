/*
 * Converts a PLY stream between the two binary byte orders, or copies it when it already has the
 * wanted encoding. The header is read first and kept in memory as it goes by, up to a limit; a
 * longer one is read again after a rewind. Every refusal is settled before any output. Then the
 * header goes out with its encoding word replaced, the records are swapped, and what follows them
 * is copied as it stands. Failures of either stream stay with the stream, and the last step moves
 * them into the report.
 */
#include "conversion/stream_conversion.h"

#include <algorithm>

#include "conversion/binary_records.h"
#include "conversion/body_checks.h"
#include "conversion/messages.h"
#include "conversion/stream_messages.h"

namespace plyswap::conversion {

namespace {

// The rows a header refused on its own gives.
std::vector<std::string> header_refusal(HeaderVerdict verdict) {
    const auto rows = [](std::string_view reason) {
        return std::vector<std::string>{std::string(messages::cannot_read_file),
                                        std::string(reason)};
    };
    switch (verdict) {
        case HeaderVerdict::empty_input:
            return rows(messages::input_empty);
        case HeaderVerdict::not_ply:
            return rows(messages::first_line_not_ply);
        case HeaderVerdict::no_end_header:
            return rows(messages::no_end_header);
        case HeaderVerdict::no_format_line:
            return rows(stream_messages::no_format_line);
        case HeaderVerdict::unknown_format:
            return rows(stream_messages::unknown_format);
        case HeaderVerdict::layout_before_format:
            return rows(stream_messages::layout_before_format);
        case HeaderVerdict::unreadable_count:
            return rows(stream_messages::unreadable_count);
        // These two refuse nothing and give no rows; the caller asks only when the verdict is not
        // accepted.
        case HeaderVerdict::reading:
        case HeaderVerdict::accepted:
            break;
    }
    return {};
}

// With no target asked for, binary input goes to the other byte order. Text input gets a binary
// target, which differs from its own encoding and so leads to the refusal of text in run().
Encoding default_target(Encoding from) {
    switch (from) {
        case Encoding::binary_big_endian:
            return Encoding::binary_little_endian;
        case Encoding::binary_little_endian:
            return Encoding::binary_big_endian;
        case Encoding::ascii:
            break;
    }
    return Encoding::binary_little_endian;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

StreamConversion::StreamConversion(platform::InputStream& input, platform::OutputStream& output,
                                   StreamRequest request)
    : request_(request),
      input_(input, request.buffer_bytes),
      output_(output, request.buffer_bytes) {}

// The steps depend on their order: the header decides the target, the target and plan decide on
// refusal, and only then is output written. A refusal returns before finish(), so it leaves no
// output behind.
StreamReport StreamConversion::run() {
    StreamReport report;
    HeaderReader reader;
    if (!read_header(reader, report)) {
        return report;
    }
    const ReadHeader& header = reader.header();
    report.from = header.encoding;
    report.to = request_.to.value_or(default_target(header.encoding));

    // Everything is decided before the first byte is written.
    std::optional<BodyPlan> plan;
    // The plan stays empty when source and target are the same, text to text included; that
    // emptiness later selects the unchanged path.
    if (report.to != report.from) {
        if (report.from == Encoding::ascii || report.to == Encoding::ascii) {
            report.refusal = {std::string(messages::cannot_read_file),
                              std::string(messages::ascii_format)};
            return report;
        }
        plan = plan_body(header.vertex_count, header.face_count, header.layout);
        // The plan's own reasons come first and the general message closes the list.
        if (!plan->refusal_rows.empty()) {
            for (const std::string_view row : plan->refusal_rows) {
                report.refusal.emplace_back(row);
            }
            report.refusal.emplace_back(messages::cannot_process_file);
            return report;
        }
    }
    // A header kept whole leaves the input standing at the body, so no rewind is needed. Otherwise
    // write_header() must read the header again from byte 0, and an input that cannot go back is
    // refused here, while nothing has been written yet.
    if (!header_kept_whole_ && !input_.rewind_to(0)) {
        report.refusal = {std::string(messages::cannot_read_file),
                          std::string(stream_messages::header_too_long_for_pipe)};
        return report;
    }

    if (!plan) {
        report.result = StreamResult::unchanged;
        if (request_.copy_when_unchanged) {
            write_header(header, std::nullopt);
            copy_rest(report, false);
        }
        finish(report);
        return report;
    }
    report.result = StreamResult::converted;
    // The layout moves into the report, so the record swap below must take it from there and no
    // longer from the plan.
    report.layout = std::move(plan->layout);
    write_header(header, report.to);
    const RecordsOutcome records = swap_binary_records(
        report.layout, report.from == Encoding::binary_big_endian, input_, output_);
    report.input_ended_early = records.input_ended_early;
    report.negative_list_count = records.negative_list_count;
    // Bytes after the records are a tail only if the records were read to their end; after a stop
    // or a short input there is no sure place where a tail would begin.
    if (!records.stopped && !records.input_ended_early) {
        copy_rest(report, true);
    }
    finish(report);
    return report;
}

// Feeds the reader buffer by buffer until it is done. False means run() must return at once:
// either the input failed, or the verdict became a refusal.
bool StreamConversion::read_header(HeaderReader& reader, StreamReport& report) {
    while (!reader.done()) {
        if (input_.size() == 0 && !input_.fill()) {
            if (input_.failure()) {
                report.result = StreamResult::failed;
                report.failure = input_.failure();
                return false;
            }
            // The end of input is not itself a failure here: the reader is told of it, and its
            // verdict is tested below.
            reader.take_end_of_input();
            break;
        }
        const std::size_t used = reader.take(input_.bytes());
        // Once a part does not fit, the flag stays false and no later part is kept, since a copy
        // with a gap would be useless. With a limit of 100 and 90 bytes kept, a part of 10 still
        // fits and one of 11 drops the whole copy.
        if (header_kept_whole_ && kept_header_.size() + used <= request_.kept_header_bytes) {
            const auto part = input_.bytes().first(used);
            kept_header_.insert(kept_header_.end(), part.begin(), part.end());
        } else {
            header_kept_whole_ = false;
            kept_header_.clear();
            kept_header_.shrink_to_fit();
        }
        // Consumed only after the copy above, which views the same buffer. Bytes behind the header
        // stay unread as the start of the body.
        input_.consume(used);
    }
    if (reader.header().verdict != HeaderVerdict::accepted) {
        report.refusal = header_refusal(reader.header().verdict);
        return false;
    }
    return true;
}

bool StreamConversion::write_header(const ReadHeader& header,
                                    std::optional<Encoding> new_encoding) {
    // For a header starting "ply", line feed, "format binary_little_endian", the word runs from 11
    // to 31: bytes 0 to 10 go out, then the new word, then everything from 31. Without a new
    // encoding both ends equal the length, so the first part is the whole header and the last is
    // empty.
    const std::uint64_t begin = new_encoding ? header.encoding_word_begin : header.length;
    const std::uint64_t end = new_encoding ? header.encoding_word_end : header.length;
    if (header_kept_whole_) {
        const std::span<const std::uint8_t> kept(kept_header_);
        output_.put(kept.first(begin));
        if (new_encoding) {
            output_.put(bytes_of(encoding_word(*new_encoding)));
        }
        output_.put(kept.subspan(end));
        return !output_.failed();
    }
    // Read a second time from the start, which rewind_to(0) went back to.
    copy_input(begin);
    if (new_encoding) {
        output_.put(bytes_of(encoding_word(*new_encoding)));
        // The old word is read but not written. It may lie across two buffer fills, so it is
        // dropped in parts.
        std::uint64_t skip = end - begin;
        while (skip > 0 && input_.ensure(1)) {
            const std::size_t part =
                static_cast<std::size_t>(std::min<std::uint64_t>(skip, input_.size()));
            input_.consume(part);
            skip -= part;
        }
        copy_input(header.length - end);
    }
    return !output_.failed();
}

// Copies in parts no larger than what is buffered. It ends early without a word when the output
// fails or the input runs out; finish() picks up a stream's failure.
void StreamConversion::copy_input(std::uint64_t count) {
    while (count > 0 && !output_.failed() && input_.ensure(1)) {
        const std::size_t part =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, input_.size()));
        output_.put(input_.bytes().first(part));
        input_.consume(part);
        count -= part;
    }
}

// Copies until the input gives no more. The count is reported only for a tail after converted
// records, not for the body of an unchanged file.
void StreamConversion::copy_rest(StreamReport& report, bool is_tail) {
    std::uint64_t copied = 0;
    while (!output_.failed()) {
        if (input_.size() == 0 && !input_.fill()) {
            break;
        }
        copied += input_.size();
        output_.put(input_.bytes());
        input_.consume(input_.size());
    }
    if (is_tail) {
        report.tail_bytes = copied;
    }
}

bool StreamConversion::finish(StreamReport& report) {
    // Flushing comes first, because writing the last buffered bytes can still fail and can change
    // the total read below.
    output_.flush();
    report.output_started = output_.total() > 0;
    // When both streams failed, the output's failure is the one reported. A failure replaces
    // whatever result run() had set.
    const std::optional<StreamFailure>& failure =
        output_.failure() ? output_.failure() : input_.failure();
    if (failure) {
        report.result = StreamResult::failed;
        report.failure = failure;
        return false;
    }
    return true;
}

}  // namespace plyswap::conversion
