// A PLY file checked in one pass, nothing written: what it holds (its
// encoding, header lines, elements and properties, body) and every problem
// found, each with where it shows: what a conversion would refuse, in the
// same words; a body that ends before its last record; text values that do
// not fit their property; bytes after the last record; negative list
// counts; vertex indices outside the vertices; header lines many readers
// reject; a text body's first line that ends otherwise than the header's;
// coordinates that are no finite numbers; an end_header with no line end
// that ends the file. A header of no element lines is an empty file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/figures.h"
#include "check/uniform_check.h"
#include "platform/byte_stream.h"
#include "ply/header_reader.h"
#include "ply/record_layout.h"
#include "stream/input_window.h"
#include "stream/shared_batches.h"

namespace plyswap::check {

enum class Severity : std::uint8_t { error, warning, note };

struct Finding {
    std::string kind;  // one word, for scripts: "refused", "body_ends_early", ...
    Severity severity = Severity::error;
    std::string message;
    // Where it shows, as far as it can be said.
    std::optional<std::uint64_t> header_line;
    std::optional<std::string> element;
    std::optional<std::int64_t> record;   // counted from 0
    std::optional<std::uint64_t> offset;  // binary: byte of the file, counted from 0
    std::optional<std::uint64_t> line;    // text: line of the file
};

struct CheckOptions {
    bool strict = false;    // coordinates that are no numbers are warnings, not notes
    std::size_t kept = 20;  // findings kept; the rest only counted
    std::size_t buffer_bytes = std::size_t{1} << 20;
    UniformCheckOptions uniform;  // how a binary file's first pass reads it
    bool figures = false;         // the figures of every value too, on the same pass
    stream::BatchedWalk text;     // how a text body's check is shared among helpers
    // A test's seam: called once, after the first bytes of a text body are
    // seen in place.
    std::function<void()> after_first_view = nullptr;
};

struct FileCheck {
    bool header_accepted = false;
    ply::Encoding encoding = ply::Encoding::binary_big_endian;
    std::string version;
    ply::LineEnding ending = ply::LineEnding::lf;
    bool mixed_endings = false;
    // The texts of the comment and obj_info lines, the first of them; those
    // cut at the bytes kept of a line, and how many more lines there were.
    std::vector<std::string> comments;
    std::vector<std::string> obj_info;
    std::vector<ply::CutText> comments_cut;
    std::vector<ply::CutText> obj_info_cut;
    std::uint64_t more_comments = 0;
    std::uint64_t more_obj_info = 0;
    ply::RecordLayout layout;  // as declared
    std::uint64_t header_bytes = 0;
    std::uint64_t body_bytes = 0;
    std::uint64_t tail_bytes = 0;
    std::vector<Finding> findings;  // the first `kept`
    std::uint64_t finding_count = 0;
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
    std::optional<stream::StreamFailure> failure;  // a read failed: the check is incomplete
    // With CheckOptions::figures, once the body was walked: of what was read.
    std::optional<Figures> figures;
    // With figures, for a body walked as the fixed records rather than as
    // declared: those records, named as the header names them.
    std::optional<ply::RecordLayout> fixed_layout;

    // The layout the figures follow, element by element and field by field.
    const ply::RecordLayout& figures_layout() const {
        return fixed_layout ? *fixed_layout : layout;
    }
};

FileCheck check_file(platform::InputStream& input, const CheckOptions& options = {});

}  // namespace plyswap::check
