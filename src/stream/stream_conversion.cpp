/*
 * Converts one streamed file to another encoding, or copies it when nothing changes. The header is
 * read first and, while it fits, kept in memory; the target and the plan are then settled, so a
 * refusal at that stage leaves the output empty. Next the header is written with its encoding word
 * replaced, the records go through a binary swap or a conversion by value, and what follows them
 * is copied. The steps share one input window and one output window, whose position carries over
 * from each step to the next, and the last step flushes and turns a stored failure into the
 * result.
 */
#include "stream/stream_conversion.h"

#include <algorithm>

#include "codec/record_walk.h"
#include "codec/value_fault.h"
#include "ply/body_plan.h"
#include "ply/messages.h"
#include "ply/stream_messages.h"
#include "stream/batched_walk.h"
#include "stream/binary_records.h"
#include "stream/text_bytes.h"

namespace plyswap::stream {

namespace {

// The rows a header refused on its own gives.
std::vector<std::string> header_refusal(const ply::ReadHeader& header) {
    if (header.verdict == ply::HeaderVerdict::line_too_long) {
        return {std::string(ply::messages::cannot_read_file),
                "Header line " + std::to_string(header.lines) + " " +
                    std::string(ply::stream_messages::header_line_too_long_for_stream)};
    }
    return {std::string(ply::messages::cannot_read_file),
            std::string(ply::refusal_reason(header.verdict))};
}

// Header bytes kept past which room for the most kept is set aside at once.
constexpr std::size_t large_header_bytes = std::size_t{64} << 10;

// A stream that may never end has its header lines bounded; a file ends.
ply::HeaderReader reader_for(const platform::InputStream& input) {
    return ply::HeaderReader(input.reads_at_offsets() ? 0 : ply::HeaderReader::stream_line_bytes);
}

// With no target asked for, a conversion always changes the encoding: the two byte orders trade
// places and text becomes little endian.
ply::Encoding default_target(ply::Encoding from) {
    switch (from) {
        case ply::Encoding::binary_big_endian:
            return ply::Encoding::binary_little_endian;
        case ply::Encoding::binary_little_endian:
            return ply::Encoding::binary_big_endian;
        case ply::Encoding::ascii:
            break;
    }
    return ply::Encoding::binary_little_endian;
}

bool is_text_byte_blank(std::uint8_t byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// The plan for records read or written as text: the layout exactly as
// declared, every property with its type.
std::optional<ply::BodyPlan> text_plan(ply::ReadHeader& header, StreamReport& report) {
    // A header that declares no elements at all passes; one with elements but no properties has
    // nothing to convert by.
    if (!header.layout.has_properties() && !ply::declares_no_elements(header.layout)) {
        report.refusal = {std::string(ply::stream_messages::no_property_types)};
        return std::nullopt;
    }
    // The plan holds the layout from here: it is not copied.
    ply::BodyPlan plan = ply::plan_declared_body(std::move(header.layout));
    if (!plan.refusal_rows.empty()) {
        // The rows are views, copied into strings here because the report outlives the plan.
        for (const std::string_view row : plan.refusal_rows) {
            report.refusal.emplace_back(row);
        }
        report.refusal.emplace_back(ply::messages::cannot_process_file);
        return std::nullopt;
    }
    // Values are read and written one by one by their types, so a layout that does not hold every
    // field cannot be used.
    if (!plan.layout.fields_complete) {
        report.refusal = {std::string(ply::stream_messages::too_many_properties_for_text)};
        return std::nullopt;
    }
    return plan;
}

}  // namespace

// The request is copied rather than moved, as the window sizes are still read from it afterwards.
StreamConversion::StreamConversion(platform::InputStream& input, platform::OutputStream& output,
                                   StreamRequest request)
    : request_(request),
      input_(input, request.buffer_bytes),
      output_(output, request.buffer_bytes, request.output_buffers) {}

StreamReport StreamConversion::run() {
    StreamReport report;
    ply::HeaderReader reader = reader_for(input_.source());
    if (!read_header(reader, report)) {
        return report;
    }
    ply::ReadHeader& header = reader.header();
    report.from = header.encoding;
    const bool reshaping =
        request_.reshape.any() || request_.plain_header || request_.mends.has_value();
    // Floats written as doubles read them keep the encoding too, as every
    // option that reshapes does; they change text alone.
    const bool keeps_encoding = reshaping || request_.float_as_double;
    // A big endian file with no target becomes little endian, but with float_as_double set it
    // stays big endian and so counts as unchanged.
    report.to =
        request_.to.value_or(keeps_encoding ? header.encoding : default_target(header.encoding));
    // Text to text keeps its encoding, so the plain path would only copy it; rewriting its floats
    // takes the reshaping walk. Binary to text gets the option in convert_values() instead.
    if (reshaping || (request_.float_as_double && report.to == ply::Encoding::ascii &&
                      report.from == ply::Encoding::ascii)) {
        return run_reshaped(header, report);
    }

    // Everything is decided before the first byte is written.
    const bool text = report.from == ply::Encoding::ascii || report.to == ply::Encoding::ascii;
    // Stays empty when the encoding does not change, which is what later picks the copy. Making a
    // plan moves the layout out of the header, so from then on only the header's other members may
    // be read.
    std::optional<ply::BodyPlan> plan;
    if (report.to != report.from) {
        if (text) {
            plan = text_plan(header, report);
            if (!plan) {
                return report;
            }
        } else {
            plan = ply::plan_stream_body(header.vertex_count, header.face_count,
                                         std::move(header.layout));
            if (!plan->refusal_rows.empty()) {
                for (const std::string_view row : plan->refusal_rows) {
                    report.refusal.emplace_back(row);
                }
                report.refusal.emplace_back(ply::messages::cannot_process_file);
                return report;
            }
        }
    }
    // A header not kept has already been consumed and must be read again to be written. This is
    // tried before any output, because an input that cannot go back, such as a pipe, has to be
    // refused while nothing is written.
    if (!header_kept_whole_ && !input_.rewind_to(0)) {
        report.refusal = {std::string(ply::messages::cannot_read_file),
                          std::string(ply::stream_messages::header_too_long_for_pipe)};
        return report;
    }

    if (!plan) {
        report.result = StreamResult::unchanged;
        // Without this option the result is still unchanged, but no byte is put out.
        if (request_.copy_when_unchanged) {
            write_header(header, std::nullopt);
            forget_kept_header();
            copy_rest(report, false);
        }
        finish(report);
        return report;
    }
    report.result = StreamResult::converted;
    report.layout = std::move(plan->layout);
    // On either path of write_header() the input then stands at the first byte of the body, where
    // the walks begin.
    write_header(header, report.to);
    forget_kept_header();
    if (text) {
        convert_values(header, report);
        finish(report);
        return report;
    }
    read_body_in_place();
    swap_records(report);
    finish(report);
    return report;
}

void StreamConversion::swap_records(StreamReport& report) {
    const RecordsOutcome records = swap_binary_records(
        report.layout, report.from == ply::Encoding::binary_big_endian, input_, output_);
    report.input_ended_early = records.input_ended_early;
    if (records.input_ended_early) {
        report.cut = codec::WalkCut{records.cut_element, records.whole_records};
    }
    report.negative_list_count = records.negative_list_count;
    // Only a walk that got through every record has a tail; after a stop or a short input, what is
    // left is not data following the records.
    if (!records.stopped && !records.input_ended_early) {
        copy_rest(report, true);
    }
}

void StreamConversion::convert_values(const ply::ReadHeader& header, StreamReport& report) {
    codec::WalkNotes notes;
    codec::WalkEnd end = codec::WalkEnd::complete;
    std::optional<codec::ValueFault> fault;
    // Grown before the batch size is worked out, since that is a share of the capacity.
    input_.grow(request_.text_buffer_bytes);
    // Batches then view their bytes in the mapping, with no copy read in
    // and none made for them.
    read_body_in_place();
    BatchedWalk batching;
    batching.helpers = request_.helpers;
    // Enough batches in the input buffer at once to keep every helper busy.
    batching.batch_bytes = std::max<std::size_t>(input_.capacity() / 8, 1);
    if (report.from == ply::Encoding::ascii) {
        const TextToBinary how{header.lines + 1, header.ending == ply::LineEnding::cr,
                               report.to == ply::Encoding::binary_big_endian};
        end = convert_text_to_binary(report.layout, input_, output_, how, batching, notes, fault);
    } else {
        const BinaryToText how{report.from == ply::Encoding::binary_big_endian,
                               line_end_text(header.ending), request_.float_as_double};
        end = convert_binary_to_text(report.layout, input_, output_, how, batching, notes);
    }
    // Taken for every kind of end, so a walk cut short still reports it.
    report.negative_list_count = notes.negative_list_count;
    switch (end) {
        case codec::WalkEnd::complete:
            if (report.from == ply::Encoding::ascii) {
                copy_rest_unless_blank(report);
            } else {
                copy_rest(report, true);
            }
            break;
        case codec::WalkEnd::input_ended:
            report.input_ended_early = true;
            report.cut = notes.cut;
            break;
        case codec::WalkEnd::stopped:
            // Zeros read from a file cut short are no fault of its text.
            input_.note_change();
            // A failed input outranks the fault. With neither a refusal here nor a fault, finish()
            // looks for the failure behind the stop.
            if (fault && !input_.failure()) {
                report.result = StreamResult::refused;
                report.refusal = {codec::describe(*fault)};
                report.fault = fault;
            }
            break;
    }
}

void StreamConversion::copy_rest_unless_blank(StreamReport& report) {
    // Blank lines after the last record are no part of the data: they are
    // dropped, as far as the buffer can hold them back. Anything else that
    // follows is kept as it is, from the end of the last record's line.
    output_.mark_record();
    std::uint64_t copied = 0;
    bool blank = true;
    while (!output_.failed()) {
        if (input_.size() == 0 && !input_.fill()) {
            break;
        }
        const auto bytes = input_.bytes();
        // Once a byte that is not blank is seen, later bytes are no longer tested, only copied.
        blank = blank && std::all_of(bytes.begin(), bytes.end(), is_text_byte_blank);
        copied += bytes.size();
        output_.put(bytes);
        input_.consume(bytes.size());
    }
    // Two trailing line ends are dropped and the tail is 0; two line ends and then an x are all
    // kept and the tail is 3. Past the buffer's capacity some blanks may already have left it, so
    // they stay and are counted.
    if (blank && copied <= output_.capacity()) {
        output_.drop_record();
        copied = 0;
    }
    report.tail_bytes = copied;
}

bool StreamConversion::read_header(ply::HeaderReader& reader, StreamReport& report) {
    while (!reader.done()) {
        if (input_.size() == 0 && !input_.fill()) {
            // The failure is asked for first: otherwise a header broken off by a read error would
            // be judged as one that simply ended.
            if (input_.failure()) {
                report.result = StreamResult::failed;
                report.failure = input_.failure();
                return false;
            }
            reader.take_end_of_input();
            break;
        }
        // The reader may use only part of the window. What it leaves is the start of the body and
        // stays there for the walk.
        const std::size_t used = reader.take(input_.bytes());
        // The limit is inclusive: with 100 allowed and 80 held, a part of 20 is kept, while one of
        // 21 drops everything held.
        if (header_kept_whole_ && kept_header_.size() + used <= request_.kept_header_bytes) {
            // A long header has room for the most kept set aside once it
            // is long: unwritten pages take no memory, and the bytes kept
            // are never copied to grow.
            if (kept_header_.size() + used > kept_header_.capacity() &&
                kept_header_.capacity() >= large_header_bytes) {
                kept_header_.reserve(request_.kept_header_bytes);
            }
            const auto part = input_.bytes().first(used);
            kept_header_.insert(kept_header_.end(), part.begin(), part.end());
        } else {
            // A header kept in part is no use, as write_header() takes it either all from memory
            // or all from the input. The flag therefore stays false for the rest of the header.
            header_kept_whole_ = false;
            kept_header_.clear();
            kept_header_.shrink_to_fit();
        }
        input_.consume(used);
    }
    if (reader.header().verdict != ply::HeaderVerdict::accepted) {
        report.refusal = header_refusal(reader.header());
        return false;
    }
    return true;
}

void StreamConversion::forget_kept_header() {
    // Written: its memory is the body's now.
    std::vector<std::uint8_t>().swap(kept_header_);
}

bool StreamConversion::write_header(const ply::ReadHeader& header,
                                    std::optional<ply::Encoding> new_encoding) {
    // Only the encoding word is replaced. In "ply", a line feed and "format ascii 1.0" the word
    // runs from byte 11 to 16, and the rest goes out as read. With no new encoding both ends are
    // the header's length, so the first put copies it whole and the second is empty.
    const std::uint64_t begin = new_encoding ? header.encoding_word_begin : header.length;
    const std::uint64_t end = new_encoding ? header.encoding_word_end : header.length;
    if (header_kept_whole_) {
        const std::span<const std::uint8_t> kept(kept_header_);
        output_.put(kept.first(begin));
        if (new_encoding) {
            output_.put(bytes_of(ply::encoding_word(*new_encoding)));
        }
        output_.put(kept.subspan(end));
        end_header_line_end(header, new_encoding.has_value());
        return !output_.failed();
    }
    // Read a second time from the start, which rewind_to(0) went back to.
    copy_input(begin);
    if (new_encoding) {
        output_.put(bytes_of(ply::encoding_word(*new_encoding)));
        std::uint64_t skip = end - begin;
        // The old word may lie across two fills of the window, so it is skipped in parts.
        while (skip > 0 && input_.ensure(1)) {
            const std::size_t part =
                static_cast<std::size_t>(std::min<std::uint64_t>(skip, input_.size()));
            input_.consume(part);
            skip -= part;
        }
        copy_input(header.length - end);
    }
    end_header_line_end(header, new_encoding.has_value());
    return !output_.failed();
}

// Ends a header whose last line had no line end, so that converted records do not run on from it.
// A plain header takes a lone LF whatever the input's line ends are.
void StreamConversion::end_header_line_end(const ply::ReadHeader& header, bool converting,
                                           bool plain) {
    // A copy stays byte for byte what it copies.
    if (converting && header.end_header_unterminated) {
        output_.put(bytes_of(plain ? std::string_view("\n") : line_end_text(header.ending)));
    }
}

void StreamConversion::copy_input(std::uint64_t count) {
    while (count > 0 && !output_.failed() && input_.ensure(1)) {
        // The smaller is chosen in 64 bits before narrowing, so a count beyond size_t is not cut
        // off.
        const std::size_t part =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, input_.size()));
        // The part is a view into the input window, so it must be put before it is consumed.
        output_.put(input_.bytes().first(part));
        input_.consume(part);
        count -= part;
    }
}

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
    // An unchanged copy passes false: what it copies is the whole body, not bytes after the last
    // record.
    if (is_tail) {
        report.tail_bytes = copied;
    }
}

void StreamConversion::read_body_in_place(bool mapped) {
    if (mapped && request_.read_in_place) {
        input_.read_in_place();
    }
    // Set even when the body is not read in place.
    if (request_.after_first_view) {
        input_.after_first_view(request_.after_first_view);
    }
}

// Must come last. A change to the input is noted and the output flushed before either failure is
// looked at, as both steps can bring one to light; output_started likewise counts what the flush
// wrote.
bool StreamConversion::finish(StreamReport& report) {
    input_.note_change();
    output_.flush();
    report.output_started = output_.total() > 0;
    // When both sides failed, the output's failure is the one reported.
    const std::optional<StreamFailure>& failure =
        output_.failure() ? output_.failure() : input_.failure();
    // A refusal already explains the result and is not overwritten by a failure.
    if (failure && report.result != StreamResult::refused) {
        report.result = StreamResult::failed;
        report.failure = failure;
        return false;
    }
    return true;
}

}  // namespace plyswap::stream
