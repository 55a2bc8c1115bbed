/*
 * Reads a PLY input once from front to back and gathers what it holds, and what is wrong with it,
 * into one FileCheck. The header is parsed first, then a plan decides which record layout the body
 * is walked by, and a text or binary walk feeds the inspections and, when asked for, the figures.
 * Problems from these steps go through one Findings object, which counts each of them but stores
 * only the first few. A refused header or a failed read ends the check early, while a refused plan
 * still has its body measured. The layout is moved into the result only after the last step that
 * reads names from it.
 */
#include "check/file_check.h"

#include <algorithm>

#include "check/binary_check.h"
#include "check/inspections.h"
#include "check/text_check.h"
#include "ply/body_plan.h"
#include "ply/messages.h"
#include "ply/stream_messages.h"
#include "values/shown_bytes.h"
#include "values/thousands.h"

namespace plyswap::check {

namespace {

// The wording that depends on the kind alone; the overload below adds the detail for the kinds
// that carry one. The switch has no default, so a compiler that warns about unhandled enumerators
// points here when a kind is added. A value outside the enumerators gives an empty string.
std::string note_text(ply::HeaderNote::Kind kind) {
    switch (kind) {
        case ply::HeaderNote::Kind::before_format:
            return "a line before the format line";
        case ply::HeaderNote::Kind::empty_line:
            return "an empty line";
        case ply::HeaderNote::Kind::unknown_keyword:
            return "a line of no keyword the format knows";
        case ply::HeaderNote::Kind::duplicate_element:
            return "a second element of the same name";
        case ply::HeaderNote::Kind::duplicate_property:
            return "a second property of the same name in one element";
        case ply::HeaderNote::Kind::control_byte:
            return "a control byte";
        case ply::HeaderNote::Kind::uncommon_count:
            return "an element count many readers reject";
    }
    return {};
}

// Builds on the text of the kind: a control byte and an uncommon count get the note's detail in
// brackets, so a count noted with detail "0" reads "an element count many readers reject (0)". For
// other kinds the detail is left out.
std::string note_text(const ply::HeaderNote& note) {
    switch (note.kind) {
        case ply::HeaderNote::Kind::control_byte:
            return note_text(note.kind) + " (" + note.detail + ") in the line";
        case ply::HeaderNote::Kind::uncommon_count:
            return note_text(note.kind) + " (" + note.detail + ")";
        default:
            break;
    }
    return note_text(note.kind);
}

// LF leaves the switch and shares the last return, so a value outside the enumerators also reads
// as "LF".
std::string ending_name(ply::LineEnding ending) {
    switch (ending) {
        case ply::LineEnding::crlf:
            return "CR LF";
        case ply::LineEnding::cr:
            return "a lone CR";
        case ply::LineEnding::lf:
            break;
    }
    return "LF";
}

// The one way findings enter the result. It writes straight into the FileCheck it was given, so
// that object must stay where it is for as long as findings are added.
class Findings {
public:
    Findings(FileCheck& check, std::size_t kept) : check_(check), kept_(kept) {}

    // Counts first and stores second, so the totals stay exact once the list is full: with 20
    // kept, a 21st finding raises finding_count to 21 and leaves findings at 20. A note raises
    // neither errors nor warnings, so the number of notes is finding_count less those two.
    // Findings are kept in the order they arrive, not by severity.
    void add(Finding finding) {
        ++check_.finding_count;
        if (finding.severity == Severity::error) {
            ++check_.errors;
        } else if (finding.severity == Severity::warning) {
            ++check_.warnings;
        }
        if (check_.findings.size() < kept_) {
            check_.findings.push_back(std::move(finding));
        }
    }

private:
    FileCheck& check_;
    std::size_t kept_;
};

// The fixed records walked with the names and types of the fields the
// header declares for them, where it declares any: the inspections go by
// those. Such a header declares two elements at most.
void name_fixed_fields(ply::RecordLayout& layout, const ply::LayoutReader& declared) {
    // A layout walked as declared has its own names already, and a header without properties has
    // none to give, so both are left as they are.
    if (layout.numbering != ply::Numbering::fixed || !declared.has_properties()) {
        return;
    }
    const ply::RecordLayout& named = declared.layout();
    // The copied fields still refer to names held by the declared layout. Each name is therefore
    // read through `named` and set again through `layout`, and a later name_of on `layout` finds
    // it there.
    layout.fields = named.fields;
    for (ply::FieldLayout& field : layout.fields) {
        // The flag is saved before set_name and put back after it, so a name the header reader had
        // to cut stays marked as cut even though the shortened text now fits.
        const bool cut = field.name_cut;
        layout.set_name(field, named.name_of(field));
        field.name_cut = cut;
    }
    layout.fields_complete = named.fields_complete;
    // The field list was replaced as a whole, so each element's range within it has to be replaced
    // too, or fields_of would give the wrong fields. The walk stops at the shorter of the two
    // element lists.
    for (std::size_t e = 0; e < layout.elements.size() && e < named.elements.size(); ++e) {
        layout.elements[e].first_field = named.elements[e].first_field;
        layout.elements[e].field_count = named.elements[e].field_count;
    }
}

// Holds the state of one check. run() can be called once only, since finish() moves the result
// out, and a copied or moved checker would have findings_ still writing to the old check_.
class FileChecker {
public:
    FileChecker(platform::InputStream& input, const CheckOptions& options)
        : options_(options), input_(input, options.buffer_bytes), findings_(check_, options.kept) {}

    FileCheck run() {
        // A stream that may never end has its header lines bounded; a file ends.
        ply::HeaderReader reader(
            input_.source().reads_at_offsets() ? 0 : ply::HeaderReader::stream_line_bytes);
        // False stands for both a refused header and a failed read; finish() then returns a result
        // whose header_accepted is still false, with either a "refused" finding or a failure in
        // it.
        if (!read_header(reader)) {
            return finish();
        }
        ply::ReadHeader& header = reader.header();
        check_.header_accepted = true;
        check_.encoding = header.encoding;
        check_.version = header.version;
        check_.ending = header.ending;
        check_.mixed_endings = header.mixed_endings;
        check_.comments = std::move(header.comments);
        check_.obj_info = std::move(header.obj_info);
        check_.comments_cut = std::move(header.comments_cut);
        check_.obj_info_cut = std::move(header.obj_info_cut);
        check_.more_comments = header.more_comments;
        check_.more_obj_info = header.more_obj_info;
        check_.header_bytes = header.length;
        for (const ply::HeaderNote& note : header.notes) {
            findings_.add({"header_line", Severity::warning, note_text(note), note.line,
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        }
        // The reader counts more notes than it holds. Those without text are added blank, so that
        // after both loops finding_count and warnings have risen by header.note_count when it
        // exceeds the notes held.
        for (std::uint64_t more = header.notes.size(); more < header.note_count; ++more) {
            findings_.add({"header_line", Severity::warning, "", std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt});
        }
        if (header.end_header_unterminated) {
            findings_.add({"end_header_unterminated", Severity::note,
                           "end_header ends the file with no line end after it; a conversion "
                           "writes one",
                           header.lines, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        }
        const bool text = header.encoding == ply::Encoding::ascii;
        // The declared layout is held once: by the plan that walks it, or
        // by the header; the report has it in the end.
        ply::BodyPlan plan = text ? text_plan(header) : binary_plan(header);
        // Moves the layout out, so it runs once on each path, after the last use of plan.layout. A
        // plan that walks other records than the declared ones leaves the declared layout in the
        // header, and it is taken from there. The walked layout is copied only when figures exist,
        // because figures_layout() needs it to match them.
        const auto report_layout = [&] {
            if (!plan.as_declared && check_.figures) {
                check_.fixed_layout = plan.layout;
            }
            check_.layout =
                plan.as_declared ? std::move(plan.layout) : header.layout.release_layout();
        };
        // The refusals were already added as findings when the plan was made. Figures have not
        // been created yet, so no fixed_layout is reported on this path.
        if (!plan.refusal_rows.empty()) {
            report_layout();
            count_body();
            return finish();
        }
        // Has to come before the inspections and the figures are built, as both are given this
        // layout and the inspections go by the names of its fields.
        name_fixed_fields(plan.layout, header.layout);
        const ply::RecordLayout& layout = plan.layout;
        Inspections inspections(layout, options_.kept);
        if (options_.figures) {
            check_.figures.emplace(layout);
        }
        // The body's first bytes, for a line end after end_header.
        input_.ensure(2);
        // Fewer than two bytes are left in a very short body, so each test looks at the size
        // before it indexes. CR LF is tested before a lone CR and counts as 2. The length is
        // worked out now because the walk consumes these bytes, and it serves only to word the
        // tail finding.
        const auto first = input_.bytes().first(std::min<std::size_t>(2, input_.size()));
        const std::size_t leading_line_end =
            !first.empty() && first[0] == '\n'                          ? 1
            : first.size() == 2 && first[0] == '\r' && first[1] == '\n' ? 2
            : !first.empty() && first[0] == '\r'                        ? 1
                                                                        : 0;
        if (text) {
            check_text(layout, header, inspections);
        } else {
            check_binary(layout, header, inspections);
        }
        // After a failed read the tallies cover only part of the body, so they are not turned into
        // findings. Figures gathered so far stay in the result, and body_bytes stays 0.
        if (check_.failure) {
            report_layout();
            return finish();
        }
        // Takes element names from plan.layout, so it must come before report_layout() moves that
        // layout away.
        add_inspections(layout, inspections, text);
        report_layout();
        if (check_.tail_bytes > 0) {
            std::string message = values::with_thousands(check_.tail_bytes) +
                                  (check_.tail_bytes == 1 ? " byte" : " bytes") +
                                  (text ? " of text" : "") + " after the last record";
            // An extra line end after end_header shifts every binary record by its length, and the
            // same number of bytes is left over at the end. With one extra LF, leading_line_end is
            // 1 and the tail is 1 byte, so the hint is added; a tail of 5 bytes gets none. Text is
            // left out, as the hint is about bytes taken for record data.
            if (!text && leading_line_end > 0 && check_.tail_bytes == leading_line_end) {
                message += ": end_header seems to be followed by an extra line end";
            }
            // The walk has consumed the tail by now, so the window stands at its end and the tail
            // begins tail_bytes earlier: at offset 1,000 with 3 bytes of tail, the finding points
            // to byte 997.
            findings_.add({"tail", Severity::warning, message, std::nullopt, std::nullopt,
                           std::nullopt, input_.offset() - check_.tail_bytes, std::nullopt});
        }
        // Everything consumed past the header counts as body, the tail included.
        check_.body_bytes = input_.offset() - header.length;
        return finish();
    }

private:
    // Feeds the reader whatever the window holds and consumes just what the reader took, so bytes
    // after the header stay in the window as the start of the body. Returns true only for an
    // accepted header.
    bool read_header(ply::HeaderReader& reader) {
        while (!reader.done()) {
            if (input_.size() == 0 && !input_.fill()) {
                // An empty window that cannot be filled means either a failed read or the end of
                // the input. Only the end is passed to the reader, which then settles its verdict;
                // a failure is reported as such and never as a bad header.
                if (input_.failure()) {
                    check_.failure = input_.failure();
                    return false;
                }
                reader.take_end_of_input();
                break;
            }
            input_.consume(reader.take(input_.bytes()));
        }
        const ply::ReadHeader& header = reader.header();
        if (header.verdict == ply::HeaderVerdict::accepted) {
            return true;
        }
        findings_.add({"refused", Severity::error, std::string(ply::refusal_reason(header.verdict)),
                       std::max<std::uint64_t>(header.lines, 1), std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt});
        return false;
    }

    void refused(std::string_view row) {
        findings_.add({"refused", Severity::error, std::string(row), std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt});
    }

    // The plan, or rows of refusal that have been reported.
    ply::BodyPlan binary_plan(ply::ReadHeader& header) {
        // The header's layout is handed over here, so from now on it is read through the plan, or
        // through the header only where the plan did not take it over. Each refusal row becomes an
        // error of its own.
        ply::BodyPlan plan =
            ply::plan_stream_body(header.vertex_count, header.face_count, std::move(header.layout));
        for (const std::string_view row : plan.refusal_rows) {
            refused(row);
        }
        return plan;
    }

    ply::BodyPlan text_plan(ply::ReadHeader& header) {
        ply::BodyPlan plan;
        // A header with elements but no property types gives no way to split text into values, so
        // it is refused. One that declares no elements at all passes on to the plan, since it
        // describes an empty file.
        if (!header.layout.has_properties() && !ply::declares_no_elements(header.layout)) {
            plan.refusal_rows.push_back(ply::stream_messages::no_property_types);
        } else {
            plan = ply::plan_declared_body(std::move(header.layout));
            // A layout that holds only some of its fields cannot tell which property each text
            // value belongs to. The row is added only when the plan has refused nothing else.
            if (plan.refusal_rows.empty() && !plan.layout.fields_complete) {
                plan.refusal_rows.push_back(ply::stream_messages::too_many_properties_for_text);
            }
        }
        for (const std::string_view row : plan.refusal_rows) {
            refused(row);
        }
        return plan;
    }

    void check_binary(const ply::RecordLayout& layout, const ply::ReadHeader& header,
                      Inspections& inspections) {
        // Text was sent to check_text before this, so an encoding other than big endian is little
        // endian here. The figures pointer is null unless they were asked for, and the same pass
        // fills both figures and inspections.
        const BodyCheck body = check_binary_body(
            layout, header.encoding == ply::Encoding::binary_big_endian, input_, inspections,
            options_.uniform, check_.figures ? &*check_.figures : nullptr);
        if (body.failed) {
            check_.failure = input_.failure();
            return;
        }
        check_.tail_bytes = body.tail_bytes;
        if (body.ended_early) {
            const EarlyEnd& end = *body.ended_early;
            const std::string name(layout.name_of(layout.elements[end.element]));
            // The record is counted from 0 both in the message and in the field. "At least" is
            // added when the number of missing bytes is only a lower bound.
            findings_.add(
                {"body_ends_early", Severity::error,
                 "the body ends " + std::string(end.at_least ? "at least " : "") +
                     values::with_thousands(end.missing) + (end.missing == 1 ? " byte" : " bytes") +
                     " before the last record, in record " + values::with_thousands(end.record) +
                     " of element " + values::escaped_bytes(name),
                 std::nullopt, name, end.record, end.offset, std::nullopt});
        }
    }

    void check_text(const ply::RecordLayout& layout, const ply::ReadHeader& header,
                    Inspections& inspections) {
        // The helpers' batches then view their bytes in the mapping.
        input_.read_in_place();
        if (options_.after_first_view) {
            input_.after_first_view(options_.after_first_view);
        }
        const TextBodyCheck body = check_text_body(
            layout, input_, header.lines + 1, header.ending, inspections, options_.kept,
            check_.figures ? &*check_.figures : nullptr, options_.text);
        if (body.failed) {
            check_.failure = input_.failure();
            return;
        }
        for (const codec::ValueFault& fault : body.faults) {
            findings_.add({"value", Severity::error, codec::describe(fault), std::nullopt,
                           fault.element, fault.record, std::nullopt, fault.line});
        }
        // Faults counted but not described are added blank to bring the totals up: with 50 faults
        // of which 20 are described, the loop runs 30 times and errors rises by 50 in all.
        for (std::uint64_t more = body.faults.size(); more < body.fault_count; ++more) {
            findings_.add({"value", Severity::error, "", std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt});
        }
        check_.tail_bytes = body.tail_bytes;
        // Only a warning, and one for the whole body: it names a single line.
        if (body.other_line_end) {
            const stream::TextValues::OtherLineEnd& other = *body.other_line_end;
            findings_.add({"line_end", Severity::warning,
                           "line " + values::with_thousands(other.line) + " ends in " +
                               ending_name(other.ending) + ", not in " +
                               ending_name(header.ending) +
                               " as the header's lines do; a reader splitting the body at the "
                               "header's line end reads its records wrongly",
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, other.line});
        }
        if (body.ended_early) {
            const TextEarlyEnd& end = *body.ended_early;
            const std::string name(layout.name_of(layout.elements[end.element]));
            findings_.add(
                {"body_ends_early", Severity::error,
                 "the text ends " +
                     values::with_thousands(static_cast<std::uint64_t>(end.missing_lines)) +
                     (end.missing_lines == 1 ? " line" : " lines") +
                     " before the last record, in record " + values::with_thousands(end.record) +
                     " of element " + values::escaped_bytes(name),
                 std::nullopt, name, end.record, std::nullopt, end.line});
        }
    }

    void add_inspections(const ply::RecordLayout& layout, const Inspections& inspections,
                         bool text) {
        // Applies to the coordinate findings alone; negative counts and indices out of range are
        // warnings with or without strict.
        const Severity non_finite_severity = options_.strict ? Severity::warning : Severity::note;
        for (const Inspections::Found& found : inspections.found()) {
            const Tally& tally = found.tally;
            const std::string name(layout.name_of(layout.elements[found.element]));
            std::string what;
            const char* kind = "";
            Severity severity = Severity::warning;
            // Each case sets the script word and the middle of the message, with singular and
            // plural told apart. The index range is half open: with 8 vertices the message says
            // [0, 8), so 7 is the last valid index and 8 is outside.
            switch (found.kind) {
                case Inspections::Kind::negative_count:
                    kind = "negative_count";
                    what =
                        values::with_thousands(tally.count) + " negative list " +
                        (tally.count == 1 ? "count, read as no items" : "counts, read as no items");
                    break;
                case Inspections::Kind::out_of_range:
                    kind = "index_out_of_range";
                    what =
                        values::with_thousands(tally.count) +
                        (tally.count == 1 ? " vertex index" : " vertex indices") + " outside [0, " +
                        values::with_thousands(static_cast<std::uint64_t>(inspections.vertices())) +
                        ")";
                    break;
                case Inspections::Kind::non_finite:
                    kind = "non_finite_coordinate";
                    severity = non_finite_severity;
                    what = values::with_thousands(tally.count) +
                           (tally.count == 1 ? " vertex" : " vertices") +
                           " with a NaN or infinite x, y or z";
                    break;
            }
            // first_position is a line number for text and a byte offset for binary. Both optional
            // fields start empty, and just the one that fits is set afterwards, so a reader of the
            // finding can tell which was meant.
            Finding finding{
                kind,
                severity,
                "element " + values::escaped_bytes(name) + ": " + what + "; the first in record " +
                    values::with_thousands(static_cast<std::uint64_t>(tally.first_record)) +
                    (text ? ", line " : ", at byte ") +
                    values::with_thousands(tally.first_position),
                std::nullopt,
                name,
                tally.first_record,
                std::nullopt,
                std::nullopt};
            (text ? finding.line : finding.offset) = tally.first_position;
            findings_.add(std::move(finding));
        }
        // Elements past those whose tallies were kept are only counted:
        // their findings come after more than a report keeps.
        const auto count_more = [&](Inspections::Kind of, const char* kind, Severity severity) {
            for (std::uint64_t more = 0; more < inspections.more(of); ++more) {
                findings_.add({kind, severity, "", std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt});
            }
        };
        count_more(Inspections::Kind::negative_count, "negative_count", Severity::warning);
        count_more(Inspections::Kind::out_of_range, "index_out_of_range", Severity::warning);
        count_more(Inspections::Kind::non_finite, "non_finite_coordinate", non_finite_severity);
    }

    // A refused file's body is only measured.
    void count_body() {
        // The window stands at the end of the header, so body_bytes is the distance from here to
        // where reading stops. If a read fails on the way, it is the number of bytes seen before
        // that, with the failure set beside it.
        const std::uint64_t start = input_.offset();
        while (input_.size() > 0 || input_.fill()) {
            input_.consume(input_.size());
        }
        check_.failure = input_.failure();
        check_.body_bytes = input_.offset() - start;
    }

    // Leaves check_ moved from, so it must be the last thing done on each path.
    FileCheck finish() { return std::move(check_); }

    // A reference, so the caller's options must outlive the checker. In check_file even the
    // default argument does, as it lives until the call's full expression ends.
    const CheckOptions& options_;
    stream::InputWindow input_;
    FileCheck check_;
    Findings findings_;
};

}  // namespace

FileCheck check_file(platform::InputStream& input, const CheckOptions& options) {
    return FileChecker(input, options).run();
}

}  // namespace plyswap::check
