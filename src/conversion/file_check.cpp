/*
 * Walks a PLY input once, from header to last byte, and gathers what it holds and what is wrong
 * with it in one FileCheck. The header is read first and yields a plan for the body; that plan's
 * layout steers either the binary or the text walk, and Inspections tallies faults by element on
 * the way. The input window is shared by these steps, so each begins at the byte where the one
 * before stopped. Problems go through Findings, which counts them all but stores a limited number.
 * A failed read ends the check early with failure set.
 */
#include "conversion/file_check.h"

#include <algorithm>

#include "conversion/binary_check.h"
#include "conversion/body_checks.h"
#include "conversion/inspections.h"
#include "conversion/messages.h"
#include "conversion/stream_messages.h"
#include "conversion/text_check.h"
#include "conversion/thousands.h"

namespace plyswap::conversion {

namespace {

std::string note_text(HeaderNote::Kind kind) {
    switch (kind) {
        case HeaderNote::Kind::before_format:
            return "a line before the format line";
        case HeaderNote::Kind::empty_line:
            return "an empty line";
        case HeaderNote::Kind::unknown_keyword:
            return "a line of no keyword the format knows";
        case HeaderNote::Kind::duplicate_element:
            return "a second element of the same name";
        case HeaderNote::Kind::duplicate_property:
            return "a second property of the same name in one element";
    }
    return {};
}

// Writes straight into the FileCheck it is given, so counts and stored findings are up to date
// whenever the check stops, and that object must outlive this one.
class Findings {
public:
    Findings(FileCheck& check, std::size_t kept) : check_(check), kept_(kept) {}

    void add(Finding finding) {
        // Counting comes before the limit: with kept_ at 20 and 25 findings, finding_count is 25
        // while the list holds the first 20. A note raises only this total, so the notes number
        // finding_count less errors and warnings.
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

// The layout the body is walked by, with the declared fields where the
// records are the fixed ones the header also declares.
RecordLayout walking_layout(const BodyPlan& plan, const LayoutReader& declared) {
    RecordLayout layout = plan.layout;
    // Without declared properties there are no field descriptions to borrow, and a layout that is
    // not the fixed one is walked just as it was planned.
    if (layout.numbering != Numbering::fixed || !declared.has_properties()) {
        return layout;
    }
    const RecordLayout& named = declared.layout();
    layout.fields = named.fields;
    layout.fields_complete = named.fields_complete;
    // Only the field ranges are taken over, matched by element position; everything else in the
    // plan stays. first_field and field_count refer to the fields list copied above, so the three
    // have to change together. The loop stops at the shorter element list.
    for (std::size_t e = 0; e < layout.elements.size() && e < named.elements.size(); ++e) {
        layout.elements[e].first_field = named.elements[e].first_field;
        layout.elements[e].field_count = named.elements[e].field_count;
    }
    return layout;
}

class FileChecker {
public:
    FileChecker(platform::InputStream& input, const CheckOptions& options)
        : options_(options), input_(input, options.buffer_bytes), findings_(check_, options.kept) {}

    FileCheck run() {
        HeaderReader reader;
        // False means either a refused header or a failed read; read_header has recorded which, so
        // the result is complete as it stands.
        if (!read_header(reader)) {
            return finish();
        }
        const ReadHeader& header = reader.header();
        check_.header_accepted = true;
        check_.encoding = header.encoding;
        check_.version = header.version;
        check_.ending = header.ending;
        check_.mixed_endings = header.mixed_endings;
        check_.comments = header.comments;
        check_.obj_info = header.obj_info;
        // The result reports the layout as the header declares it, which may differ from the one
        // the body is walked by below.
        check_.layout = header.layout.layout();
        check_.header_bytes = header.length;
        for (const HeaderNote& note : header.notes) {
            findings_.add({"header_line", Severity::warning, note_text(note.kind), note.line,
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        }
        // Notes the reader counted but did not keep are added without text, so that the totals
        // include them: a note_count of 5 with 3 notes adds two more warnings.
        for (std::uint64_t more = header.notes.size(); more < header.note_count; ++more) {
            findings_.add({"header_line", Severity::warning, "", std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt});
        }
        const bool text = header.encoding == Encoding::ascii;
        std::optional<BodyPlan> plan = text ? text_plan(header) : binary_plan(header);
        // No plan means the body was refused and the reasons are already among the findings. The
        // rest of the input is still read to give body_bytes.
        if (!plan) {
            count_body();
            return finish();
        }
        const RecordLayout layout = walking_layout(*plan, header.layout);
        Inspections inspections(layout);
        // The body's first bytes, for a line end after end_header.
        input_.ensure(2);
        // These bytes are only looked at, not consumed, and this has to happen before the body
        // walk moves the window past them. A body of fewer than two bytes gives a shorter span.
        const auto first = input_.bytes().first(std::min<std::size_t>(2, input_.size()));
        // Length of a line end at the start of the body: 1 for a line feed, 2 for a carriage
        // return with its line feed, 1 for a carriage return alone, otherwise 0. The pair is
        // tested before the lone carriage return, which would otherwise match it and give 1.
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
        // After a failed read the tallies cover only part of the body, so they are left out, as is
        // the body size.
        if (check_.failure) {
            return finish();
        }
        add_inspections(layout, inspections, text);
        if (check_.tail_bytes > 0) {
            std::string message = with_thousands(check_.tail_bytes) +
                                  (check_.tail_bytes == 1 ? " byte" : " bytes") +
                                  (text ? " of text" : "") + " after the last record";
            // An extra line end after the header shifts every binary record by its length and
            // leaves as many bytes over at the end. A body that starts with a carriage return and
            // line feed and has a tail of exactly 2 bytes fits that pattern; a tail of 3 does not,
            // and gets the plain message.
            if (!text && leading_line_end > 0 && check_.tail_bytes == leading_line_end) {
                message += ": end_header seems to be followed by an extra line end";
            }
            findings_.add({"tail", Severity::warning, message, std::nullopt, std::nullopt,
                           std::nullopt, input_.offset() - check_.tail_bytes, std::nullopt});
        }
        // Offsets count from the start of the file, so taking off the header leaves the body with
        // its tail included.
        check_.body_bytes = input_.offset() - header.length;
        return finish();
    }

private:
    // Feeds the window's bytes to the reader until it has reached a verdict. Returns true only for
    // an accepted header; otherwise the failure or the refusal has been recorded.
    bool read_header(HeaderReader& reader) {
        while (!reader.done()) {
            // A fill that brings nothing can mean a failed read or the plain end of the input, so
            // failure() is asked before the reader is told that the input ended.
            if (input_.size() == 0 && !input_.fill()) {
                if (input_.failure()) {
                    check_.failure = input_.failure();
                    return false;
                }
                reader.take_end_of_input();
                break;
            }
            // Only the bytes the reader took are consumed, which leaves any body bytes read along
            // with the header in the window for the body walk.
            input_.consume(reader.take(input_.bytes()));
        }
        const ReadHeader& header = reader.header();
        if (header.verdict == HeaderVerdict::accepted) {
            return true;
        }
        // The line is at least 1, so a header refused before any line was counted still points at
        // the first line.
        findings_.add({"refused", Severity::error, std::string(refusal_reason(header.verdict)),
                       std::max<std::uint64_t>(header.lines, 1), std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt});
        return false;
    }

    void refused(std::string_view row) {
        findings_.add({"refused", Severity::error, std::string(row), std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt});
    }

    // Plans from the two counts as well as the declared layout. Every refusal row becomes a
    // finding of its own, so one check can show several reasons at once.
    std::optional<BodyPlan> binary_plan(const ReadHeader& header) {
        BodyPlan plan = plan_body(header.vertex_count, header.face_count, header.layout);
        if (plan.refusal_rows.empty()) {
            return plan;
        }
        for (const std::string_view row : plan.refusal_rows) {
            refused(row);
        }
        return std::nullopt;
    }

    // Text can be walked only with the property types known, so the declared layout is the sole
    // source here. Three conditions must hold: properties are declared, the plan has no refusal
    // rows, and the field list is complete, since values are checked field by field.
    std::optional<BodyPlan> text_plan(const ReadHeader& header) {
        if (!header.layout.has_properties()) {
            refused(stream_messages::no_property_types);
            return std::nullopt;
        }
        BodyPlan plan = plan_declared_body(header.layout);
        for (const std::string_view row : plan.refusal_rows) {
            refused(row);
        }
        if (!plan.refusal_rows.empty()) {
            return std::nullopt;
        }
        if (!plan.layout.fields_complete) {
            refused(stream_messages::too_many_properties_for_text);
            return std::nullopt;
        }
        return plan;
    }

    void check_binary(const RecordLayout& layout, const ReadHeader& header,
                      Inspections& inspections) {
        const BodyCheck body =
            check_binary_body(layout, header.encoding == Encoding::binary_big_endian, input_,
                              inspections, options_.uniform);
        // The window holds the reason for the failure; the other results of the walk are dropped.
        if (body.failed) {
            check_.failure = input_.failure();
            return;
        }
        check_.tail_bytes = body.tail_bytes;
        if (body.ended_early) {
            const EarlyEnd& end = *body.ended_early;
            const std::string name(element_name(layout.elements[end.element]));
            // The words "at least" appear when the walk knows only a lower bound for the missing
            // bytes. The finding carries element, record and offset separately too, so callers
            // need not parse the message.
            findings_.add({"body_ends_early", Severity::error,
                           "the body ends " + std::string(end.at_least ? "at least " : "") +
                               with_thousands(end.missing) +
                               (end.missing == 1 ? " byte" : " bytes") +
                               " before the last record, in record " + with_thousands(end.record) +
                               " of element " + name,
                           std::nullopt, name, end.record, end.offset, std::nullopt});
        }
    }

    void check_text(const RecordLayout& layout, const ReadHeader& header,
                    Inspections& inspections) {
        // Body lines are numbered on from the header: after a header of 10 lines the first body
        // line is 11, so reported lines match the file. The limit of kept findings is passed on,
        // as more fault descriptions could not be stored anyway.
        const TextBodyCheck body =
            check_text_body(layout, input_, header.lines + 1, header.ending == LineEnding::cr,
                            inspections, options_.kept);
        if (body.failed) {
            check_.failure = input_.failure();
            return;
        }
        for (const ValueFault& fault : body.faults) {
            findings_.add({"value", Severity::error, describe(fault), std::nullopt, fault.element,
                           fault.record, std::nullopt, fault.line});
        }
        // Faults beyond the described ones are added empty to keep the error count right: a
        // fault_count of 50 with 20 faults adds 30.
        for (std::uint64_t more = body.faults.size(); more < body.fault_count; ++more) {
            findings_.add({"value", Severity::error, "", std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt});
        }
        check_.tail_bytes = body.tail_bytes;
        if (body.ended_early) {
            const TextEarlyEnd& end = *body.ended_early;
            const std::string name(element_name(layout.elements[end.element]));
            findings_.add({"body_ends_early", Severity::error,
                           "the text ends " +
                               with_thousands(static_cast<std::uint64_t>(end.missing_lines)) +
                               (end.missing_lines == 1 ? " line" : " lines") +
                               " before the last record, in record " + with_thousands(end.record) +
                               " of element " + name,
                           std::nullopt, name, end.record, std::nullopt, end.line});
        }
    }

    // Turns each element's tallies into at most three findings, one per kind, however many records
    // are affected. The tallies are looked up by element index, so layout must be the one the
    // Inspections object was built from.
    void add_inspections(const RecordLayout& layout, const Inspections& inspections, bool text) {
        // first_position is a line number for text and a byte offset for binary; the same choice
        // decides below which field of the finding receives it.
        const auto where = [text](const Tally& tally) {
            return text ? std::string(", line ") + with_thousands(tally.first_position)
                        : std::string(", at byte ") + with_thousands(tally.first_position);
        };
        for (std::size_t e = 0; e < layout.elements.size(); ++e) {
            const std::string name(element_name(layout.elements[e]));
            const auto add = [&](const char* kind, Severity severity, const Tally& tally,
                                 const std::string& what) {
                // A tally of zero has no first record to name, so it gives no finding.
                if (tally.count == 0) {
                    return;
                }
                Finding finding{kind,
                                severity,
                                "element " + name + ": " + what + "; the first in record " +
                                    with_thousands(static_cast<std::uint64_t>(tally.first_record)) +
                                    where(tally),
                                std::nullopt,
                                name,
                                tally.first_record,
                                std::nullopt,
                                std::nullopt};
                (text ? finding.line : finding.offset) = tally.first_position;
                findings_.add(std::move(finding));
            };
            const Tally& negative = inspections.negative_counts()[e];
            add("negative_count", Severity::warning, negative,
                with_thousands(negative.count) + " negative list " +
                    (negative.count == 1 ? "count, read as no items" : "counts, read as no items"));
            // The range is half open: with 8 vertices the message says [0, 8), and 7 is the
            // largest index that fits.
            const Tally& outside = inspections.out_of_range()[e];
            add("index_out_of_range", Severity::warning, outside,
                with_thousands(outside.count) +
                    (outside.count == 1 ? " vertex index" : " vertex indices") + " outside [0, " +
                    with_thousands(static_cast<std::uint64_t>(inspections.vertices())) + ")");
            const Tally& non_finite = inspections.non_finite()[e];
            // Under strict these raise the warning count; otherwise they are notes and show only
            // in the total.
            add("non_finite_coordinate", options_.strict ? Severity::warning : Severity::note,
                non_finite,
                with_thousands(non_finite.count) +
                    (non_finite.count == 1 ? " vertex" : " vertices") +
                    " with a NaN or infinite x, y or z");
        }
    }

    // A refused file's body is only measured.
    void count_body() {
        const std::uint64_t start = input_.offset();
        // Drops whole windows until a fill brings nothing, so memory use does not grow with the
        // body.
        while (input_.size() > 0 || input_.fill()) {
            input_.consume(input_.size());
        }
        // Stays empty when the loop stopped at the ordinary end of the input; if a read failed,
        // body_bytes counts only what came before it.
        check_.failure = input_.failure();
        check_.body_bytes = input_.offset() - start;
    }

    // Moves the result out, so it must be the last thing run does: findings_ still refers to
    // check_.
    FileCheck finish() { return std::move(check_); }

    // Held by reference: the options must live as long as the checker, which check_file ensures by
    // using it within a single expression.
    const CheckOptions& options_;
    InputWindow input_;
    FileCheck check_;
    Findings findings_;
};

}  // namespace

FileCheck check_file(platform::InputStream& input, const CheckOptions& options) {
    return FileChecker(input, options).run();
}

}  // namespace plyswap::conversion
