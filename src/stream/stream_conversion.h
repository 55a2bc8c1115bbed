// One PLY file converted from a stream of bytes into another, as the command
// line does it: the header read to its end and accepted before the first
// byte is written, so a refused file writes nothing; then the header with
// its format line's encoding word changed, the records converted, and
// whatever follows the last record copied as it is. Memory stays that of
// two buffers whatever the file holds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codec/record_walk.h"
#include "codec/value_fault.h"
#include "platform/byte_stream.h"
#include "ply/header_reader.h"
#include "ply/header_rewrite.h"
#include "ply/record_layout.h"
#include "ply/reshape_plan.h"
#include "stream/input_window.h"
#include "stream/output_window.h"
#include "stream/record_mends.h"

namespace plyswap::stream {

struct StreamRequest {
    // The encoding to write. Without one: a binary file gets the other byte
    // order, a text file becomes binary little-endian.
    std::optional<ply::Encoding> to;
    // A file already in the encoding asked for is copied unchanged; false
    // when it is to be left alone (in place), when nothing is written.
    bool copy_when_unchanged = true;
    // Bytes of the input's buffer and of each output buffer: small enough
    // that what is read stays in the processor's cache until it is written
    // (larger ones measured slower).
    std::size_t buffer_bytes = std::size_t{256} << 10;
    // The input's buffer for text, which holds several batches of lines
    // for the helpers at once.
    std::size_t text_buffer_bytes = std::size_t{2} << 20;
    // Output buffers: with more than one, a thread of its own writes them
    // while the next is filled.
    std::size_t output_buffers = 3;
    // Helper threads that share the work of text conversions; 0 or 1 for
    // none.
    std::size_t helpers = 2;
    // Header bytes kept to be written after the header has been accepted;
    // a longer header is read a second time, which only a file allows.
    std::size_t kept_header_bytes = std::size_t{8} << 20;
    // What the output holds of the input's elements and properties (all,
    // when empty), its header as most readers take it, and floats of a
    // text output as doubles read them. With any of them and no `to`, the
    // output keeps the input's encoding.
    ply::ReshapeRequest reshape;
    bool plain_header = false;
    bool float_as_double = false;
    // A repair's changes to the records; the face count lowered by those
    // it leaves out.
    std::optional<RecordMends> mends;
    // A body read in place where the input is mapped, not copied out by
    // reads (a reshape of text reads it).
    bool read_in_place = true;
    // A test's seam: called once after the first bytes of the body are
    // seen in place.
    std::function<void()> after_first_view;
};

enum class StreamResult {
    converted,
    unchanged,  // already in the encoding asked for: copied, or left alone
    refused,    // not a file this converts: nothing written
    failed,     // a read or a write failed
};

struct StreamReport {
    StreamResult result = StreamResult::refused;
    ply::Encoding from = ply::Encoding::binary_big_endian;
    ply::Encoding to = ply::Encoding::binary_little_endian;
    // Why it was refused, row by row; for a fault of a text body, the fault.
    std::vector<std::string> refusal;
    std::optional<codec::ValueFault> fault;
    std::optional<StreamFailure> failure;
    bool input_ended_early = false;
    // Where it ended: the element, and its records that were whole.
    std::optional<codec::WalkCut> cut;
    bool negative_list_count = false;
    // Bytes after the last record, copied as they were.
    std::uint64_t tail_bytes = 0;
    // The records as converted (elements with their counts).
    ply::RecordLayout layout;
    bool output_started = false;  // some byte was written
    // A choice of the request that names nothing of this file (a selector
    // that matches no element or property, say): refused, nothing written.
    std::string usage_error;
    // What a reshape changed.
    std::uint64_t dropped_properties = 0;
    std::uint64_t dropped_elements = 0;
    std::uint64_t renamed = 0;
    std::uint64_t cast_properties = 0;
    std::uint64_t rounded = 0;  // values rounded to float
    bool header_rewritten = false;
};

class StreamConversion {
public:
    StreamConversion(platform::InputStream& input, platform::OutputStream& output,
                     StreamRequest request);
    StreamReport run();
    // Input bytes read so far: for a progress report, from any thread.
    std::uint64_t bytes_read() const { return input_.bytes_read(); }

private:
    bool read_header(ply::HeaderReader& reader, StreamReport& report);
    bool write_header(const ply::ReadHeader& header, std::optional<ply::Encoding> new_encoding);
    // The line end a header whose end_header ended the input lacks, given
    // to a converted output (LF for a plain header); a copy gets none.
    void end_header_line_end(const ply::ReadHeader& header, bool converting, bool plain = false);
    void forget_kept_header();
    void copy_input(std::uint64_t count);
    void copy_rest(StreamReport& report, bool is_tail);
    void copy_rest_unless_blank(StreamReport& report);
    void convert_values(const ply::ReadHeader& header, StreamReport& report);
    // The binary records in the other byte order, then what follows them.
    void swap_records(StreamReport& report);
    bool finish(StreamReport& report);
    // From here on a mapped input is read where it lies, where `mapped`
    // and the request ask; the test's hook is set on the window either way.
    void read_body_in_place(bool mapped = true);
    // The conversion when the request reshapes the output, or rewrites its
    // header or its floats' text (reshaped_conversion.cpp).
    StreamReport run_reshaped(ply::ReadHeader& header, StreamReport report);
    bool write_rewritten_header(const ply::ReadHeader& header, const ply::HeaderEdits& edits,
                                std::string& problem);

    StreamRequest request_;
    InputWindow input_;
    OutputWindow output_;
    std::vector<std::uint8_t> kept_header_;
    bool header_kept_whole_ = true;
};

}  // namespace plyswap::stream
