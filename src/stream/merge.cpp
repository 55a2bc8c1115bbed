/*
 * Joins several files of one element and property layout into a single output: a header whose
 * counts are sums, then for each kept element the records of every input in turn, then what
 * follows each input's last record. Headers are compared, the reshape planned and the text inputs'
 * element offsets found before anything is put to the output. Each step opens a window of its own
 * on an input, so what carries over is the facts kept per input. The first input's layout serves
 * for all, its record counts swapped to those of the input at hand before a walk. A step that
 * returns false ends the merge.
 */
#include "stream/merge.h"

#include <algorithm>

#include "ply/body_plan.h"
#include "ply/header_rewrite.h"
#include "ply/messages.h"
#include "ply/stream_messages.h"
#include "ply/vertex_indices.h"
#include "stream/element_offsets.h"
#include "stream/reshaped_records.h"
#include "stream/text_bytes.h"
#include "values/shown_bytes.h"
#include "values/thousands.h"

namespace plyswap::stream {

namespace {

// Element and property names come from the input, so their bytes are escaped before they go into a
// message.
std::string quoted(std::string_view text) {
    return "'" + values::escaped_bytes(text) + "'";
}

// How one input's records lie: what the merge keeps of each input but the
// first, whose layout it keeps whole.
struct InputFacts {
    ply::Encoding encoding = ply::Encoding::binary_little_endian;
    // Also the offset where the body begins, so it becomes `begins[0]`.
    std::uint64_t header_bytes = 0;
    // Added to the records already passed, this gives the line number at which a text section
    // starts.
    std::uint64_t header_lines = 0;
    bool cr_lines = false;
    std::vector<std::int64_t> counts;  // each element's records
    // Where each element begins, and past the last: known before the walk
    // for a text input (by its lines), found by the walk for a binary one
    // (each element's begins where the one before it ended), or by a pass
    // of their own when an element is not walked.
    std::vector<std::uint64_t> begins;
    // Runs beside `begins`, entry for entry: an offset there means something only where this is
    // true, and is 0 as a placeholder until then.
    std::vector<bool> known;
};

// The count type is part of a list's text, so two lists that differ only in the type of their
// counts are told apart.
std::string type_text(const ply::FieldLayout& field) {
    return field.is_list ? "list " + std::string(ply::type_name(field.count_type)) + " " +
                               std::string(ply::type_name(field.value_type))
                         : std::string(ply::type_name(field.value_type));
}

// The first way `other` differs from `first` in its elements and
// properties (names, types and order), said of `other`; empty when none.
std::string first_difference(const ply::RecordLayout& first, const std::string& first_name,
                             const ply::RecordLayout& other) {
    // Only the elements both have are compared here; a differing number of them is reported last,
    // so the message names the earliest place where the two part. Record counts are left out,
    // since they may differ and are added up.
    const std::size_t elements = std::min(first.elements.size(), other.elements.size());
    for (std::size_t e = 0; e < elements; ++e) {
        const ply::ElementLayout& a = first.elements[e];
        const ply::ElementLayout& b = other.elements[e];
        if (first.name_of(a) != other.name_of(b)) {
            return "element " + std::to_string(e + 1) + " is " + quoted(other.name_of(b)) +
                   " where " + first_name + " has " + quoted(first.name_of(a));
        }
        const auto fa = first.fields_of(a);
        const auto fb = other.fields_of(b);
        // With x, y, z against x, z the second property is reported, as z where the first has y.
        // With x, y, z against x, y the shared two agree, and the check after this loop reports 2
        // properties against 3.
        for (std::size_t p = 0; p < std::min(fa.size(), fb.size()); ++p) {
            const std::string ta = type_text(fa[p]) + " " + std::string(first.name_of(fa[p]));
            const std::string tb = type_text(fb[p]) + " " + std::string(other.name_of(fb[p]));
            if (ta != tb) {
                return "element " + quoted(other.name_of(b)) + ", property " +
                       std::to_string(p + 1) + " is " + quoted(tb) + " where " + first_name +
                       " has " + quoted(ta);
            }
        }
        if (fa.size() != fb.size()) {
            return "element " + quoted(other.name_of(b)) + " has " + std::to_string(fb.size()) +
                   " properties where " + first_name + " has " + std::to_string(fa.size());
        }
    }
    if (first.elements.size() != other.elements.size()) {
        return "it has " + std::to_string(other.elements.size()) + " elements where " + first_name +
               " has " + std::to_string(first.elements.size());
    }
    return {};
}

// The element's name, the property's name and whether it is a list decide this together; the value
// type plays no part, so a caller that needs integers must check that itself.
bool holds_vertex_indices(const ply::RecordLayout& layout, const ply::ElementLayout& element,
                          const ply::FieldLayout& field) {
    return ply::index_field(layout.name_of(element), layout.name_of(field), field.is_list) !=
           ply::IndexField::none;
}

// Good for one run: run() moves the report out. The inputs, names and request are held by
// reference and must outlive the object.
class Merger {
public:
    Merger(const std::vector<platform::InputStream*>& inputs, const std::vector<std::string>& names,
           platform::OutputStream& output, const StreamRequest& request)
        : inputs_(inputs),
          names_(names),
          request_(request),
          output_(output, request.buffer_bytes, request.output_buffers) {}

    MergeReport run() {
        // The order matters: the plan needs the first layout and the counts that the headers give,
        // and the offsets pass walks with that same layout. Nothing has been put to the output
        // yet, so finish() is not called here.
        if (!read_headers() || !plan() || !find_offsets()) {
            return std::move(report_);
        }
        // From here on part of the output may be written, so each way out goes through finish(),
        // which flushes it and records whether any of it went out.
        if (!write_header()) {
            finish();
            return std::move(report_);
        }
        // Set before the records are walked, so a later refusal or failure has to overwrite it.
        report_.result = StreamResult::converted;
        report_.header_rewritten = true;
        // Elements outside, inputs inside: the output needs all records of one element together,
        // so with two inputs the order is element 0 of A, element 0 of B, element 1 of A, element
        // 1 of B.
        for (std::size_t e = 0; e < first_.elements.size(); ++e) {
            // A dropped element is not walked, so for a binary input the offset after it stays
            // unknown until begin_of() is asked for it.
            if (!plan_->elements[e].kept) {
                continue;
            }
            for (std::size_t i = 0; i < inputs_.size(); ++i) {
                if (!section(e, i)) {
                    finish();
                    return std::move(report_);
                }
            }
        }
        tails();
        finish();
        return std::move(report_);
    }

private:
    // Leaves `result` alone: a caller that refuses after run() has set it to converted must set it
    // to refused itself. Returns false so that a step can end with it.
    bool refuse(std::size_t input, std::vector<std::string> rows) {
        report_.input = input;
        report_.refusal = std::move(rows);
        return false;
    }

    // The failure is copied out of the window, which is local to the step and gone once it
    // returns.
    bool failed(std::size_t input, const InputWindow& window) {
        report_.input = input;
        report_.result = StreamResult::failed;
        report_.failure = window.failure();
        return false;
    }

    // Every input's header read and held against the first's layout.
    bool read_headers() {
        facts_.resize(inputs_.size());
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            // An input is gone back to for its header, for each section and for its tail, which a
            // pipe could not give.
            if (!inputs_[i]->reads_at_offsets()) {
                return refuse(i, {"is not a file: a merge reads each input at its elements' "
                                  "places"});
            }
            InputWindow window(*inputs_[i], request_.buffer_bytes);
            ply::HeaderReader reader(0);
            while (!reader.done()) {
                // More is read only once all held bytes are taken. A fill() that brings nothing is
                // either a failed read or the end of the input, and the two must be told apart
                // before the reader is told of an end.
                if (window.size() == 0 && !window.fill()) {
                    if (window.failure()) {
                        return failed(i, window);
                    }
                    reader.take_end_of_input();
                    break;
                }
                window.consume(reader.take(window.bytes()));
            }
            ply::ReadHeader& header = reader.header();
            if (header.verdict != ply::HeaderVerdict::accepted) {
                return refuse(i, {std::string(ply::messages::cannot_read_file),
                                  std::string(ply::refusal_reason(header.verdict))});
            }
            if (!header.layout.has_properties() && !ply::declares_no_elements(header.layout)) {
                return refuse(i, {std::string(ply::stream_messages::no_properties_to_reshape)});
            }
            // The layout is moved out of the header here; only the header's other members may be
            // used below.
            ply::BodyPlan body = ply::plan_declared_body(std::move(header.layout));
            if (!body.refusal_rows.empty()) {
                std::vector<std::string> rows(body.refusal_rows.begin(), body.refusal_rows.end());
                rows.emplace_back(ply::messages::cannot_process_file);
                return refuse(i, rows);
            }
            // The walks and the comparison go through the fields one by one, so a layout that does
            // not hold them all cannot be used.
            if (!body.layout.fields_complete) {
                return refuse(i,
                              {std::string(ply::stream_messages::too_many_properties_to_reshape)});
            }
            InputFacts& facts = facts_[i];
            facts.encoding = header.encoding;
            facts.header_bytes = header.length;
            facts.header_lines = header.lines;
            facts.cr_lines = header.ending == ply::LineEnding::cr;
            for (const ply::ElementLayout& element : body.layout.elements) {
                facts.counts.push_back(element.records);
            }
            // The first input sets the layout the others are held against, and has nothing to be
            // compared with.
            if (i == 0) {
                first_ = std::move(body.layout);
                first_ending_ = header.ending;
                first_unterminated_ = header.end_header_unterminated;
                report_.from = header.encoding;
                continue;
            }
            const std::string difference = first_difference(first_, names_[0], body.layout);
            if (!difference.empty()) {
                return refuse(i, {"cannot be merged with " + names_[0] + ": " + difference});
            }
        }
        return true;
    }

    bool plan() {
        // One plan serves every input, since their layouts were found equal. At this point
        // `first_` still has the first input's own counts.
        ply::PlanOutcome planned = ply::plan_reshape(first_, request_.reshape);
        if (!planned.usage_error.empty()) {
            report_.usage_error = planned.usage_error;
            return refuse(0, {planned.usage_error});
        }
        if (!planned.refusal.empty()) {
            return refuse(0, {planned.refusal});
        }
        plan_ = std::move(planned.plan);
        report_.to = request_.to.value_or(report_.from);
        // The counts written: each element's over all the inputs.
        counts_.assign(first_.elements.size(), std::nullopt);
        // Counts the kept elements only: with element 1 of three dropped, element 2 of the input
        // is element 1 of the planned output.
        std::size_t out = 0;
        for (std::size_t e = 0; e < first_.elements.size(); ++e) {
            std::int64_t total = 0;
            for (const InputFacts& facts : facts_) {
                total += facts.counts[e];
            }
            // Indexed by the input's elements, dropped ones included, unlike the output's list
            // below.
            counts_[e] = total;
            if (plan_->elements[e].kept) {
                plan_->output.elements[out++].records = total;
            }
        }
        // Copied only after the totals are in place, so the reported layout shows the merged
        // counts.
        report_.layout = plan_->output;
        report_.dropped_properties = plan_->dropped_properties;
        report_.dropped_elements = plan_->dropped_elements;
        report_.renamed = plan_->renamed;
        report_.cast_properties = plan_->cast_properties;
        return shifts();
    }

    // For each input, what its vertex indices are moved on by: the
    // vertices of the inputs before it.
    bool shifts() {
        // Only the first element of this name counts. Without one, `before` stays 0 and no index
        // is moved.
        std::optional<std::size_t> vertices;
        for (std::size_t e = 0; e < first_.elements.size(); ++e) {
            if (first_.name_of(first_.elements[e]) == "vertex") {
                vertices = e;
                break;
            }
        }
        // With 8, 4 and 6 vertices the inputs are moved on by 0, 8 and 12: index 3 of the third
        // input becomes 15.
        std::int64_t before = 0;
        shifts_.resize(inputs_.size());
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            shifts_[i].assign(first_.fields.size(), 0);
            for (const ply::ElementLayout& element : first_.elements) {
                for (const ply::FieldLayout& field : first_.fields_of(element)) {
                    // Nothing has to be added while no vertices come before, so indices that are
                    // no integers are refused only from the first input that would need a shift.
                    if (!holds_vertex_indices(first_, element, field) || before == 0) {
                        continue;
                    }
                    if (!ply::is_integer(field.value_type)) {
                        return refuse(i, {"its vertex indices (" +
                                          values::escaped_bytes(first_.name_of(element)) + " " +
                                          values::escaped_bytes(first_.name_of(field)) +
                                          ") are no integers, to be moved on by the vertices "
                                          "before them"});
                    }
                    // The shift is stored by the field's place in the whole layout's field list,
                    // not its place within the element; this relies on fields_of() giving a view
                    // into `first_.fields`.
                    shifts_[i][static_cast<std::size_t>(&field - first_.fields.data())] = before;
                }
            }
            if (vertices) {
                before += facts_[i].counts[*vertices];
            }
        }
        return true;
    }

    // The text inputs' offsets, which their lines give; a binary input's
    // first, which its header gives.
    bool find_offsets() {
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            InputFacts& facts = facts_[i];
            // One entry more than there are elements: the last is where the records end and the
            // tail begins.
            facts.begins.assign(first_.elements.size() + 1, 0);
            facts.known.assign(first_.elements.size() + 1, false);
            facts.begins[0] = facts.header_bytes;
            facts.known[0] = true;
            // A binary input's other offsets are left to the walk, which finds them as it goes and
            // spares a pass over the file.
            if (facts.encoding != ply::Encoding::ascii) {
                continue;
            }
            if (!offsets_of(i)) {
                return false;
            }
        }
        // The header rewrite comes next and takes `first_` as the first input's layout, so the
        // counts of the last text input must not stay in it.
        with_counts(0);
        return true;
    }

    // Every element's offset in input `i`, by a pass of its own.
    bool offsets_of(std::size_t i) {
        {
            InputFacts& facts = facts_[i];
            InputWindow window(*inputs_[i], request_.buffer_bytes);
            if (!window.rewind_to(facts.header_bytes)) {
                return failed(i, window);
            }
            // The layout of this input: the first's with its counts.
            with_counts(i);
            const BodyForm form{facts.encoding == ply::Encoding::ascii,
                                facts.encoding == ply::Encoding::binary_big_endian, facts.cr_lines};
            const std::optional<ElementOffsets> offsets =
                find_element_offsets(first_, form, facts.header_bytes, window);
            if (!offsets) {
                return failed(i, window);
            }
            // A body that ends too early is refused here; for text inputs that is before any
            // output is written.
            if (offsets->cut_element) {
                return cut_refusal(i, *offsets->cut_element, offsets->whole_records);
            }
            // The pass settles every entry at once, so it is needed at most once for an input.
            facts.begins = offsets->begins;
            facts.known.assign(facts.begins.size(), true);
        }
        return true;
    }

    // Where element `e` of input `i` begins, found now if no walk found it.
    std::optional<std::uint64_t> begin_of(std::size_t i, std::size_t e) {
        if (!facts_[i].known[e]) {
            const bool found = offsets_of(i);
            with_counts(i);
            if (!found) {
                // By now run() has set the result to converted, and the refusal made in
                // offsets_of() does not change that. A read failure keeps its own result.
                if (report_.result != StreamResult::failed) {
                    report_.result = StreamResult::refused;
                }
                return std::nullopt;
            }
        }
        return facts_[i].begins[e];
    }

    bool cut_refusal(std::size_t i, std::size_t element, std::int64_t whole) {
        return refuse(
            i, {"ends before its last record: element " +
                values::escaped_bytes(first_.name_of(first_.elements[element])) + " holds " +
                values::with_thousands(static_cast<std::uint64_t>(whole)) + " whole records of " +
                values::with_thousands(static_cast<std::uint64_t>(facts_[i].counts[element]))});
    }

    // `first_` is shared by all inputs and differs between them only in these counts, so this must
    // run before anything walks or measures an input with it.
    void with_counts(std::size_t input) {
        for (std::size_t e = 0; e < first_.elements.size(); ++e) {
            first_.elements[e].records = facts_[input].counts[e];
        }
    }

    // The first input's header, rewritten: the counts of all, the plan's
    // changes, the output's encoding.
    bool write_header() {
        ply::HeaderEdits edits;
        edits.elements = &plan_->elements;
        edits.fields = &plan_->fields;
        edits.input = &first_;
        edits.counts = counts_;
        edits.encoding = report_.to;
        edits.plain = request_.plain_header;
        // A plain header puts the format line ahead of lines that may stand before it in the
        // input. The header is therefore read once per part, each pass putting out its share,
        // instead of being held in memory.
        const std::vector<ply::HeaderPart> parts =
            edits.plain ? std::vector<ply::HeaderPart>{ply::HeaderPart::first_and_format,
                                                       ply::HeaderPart::before_format,
                                                       ply::HeaderPart::after_format}
                        : std::vector<ply::HeaderPart>{ply::HeaderPart::all};
        for (const ply::HeaderPart part : parts) {
            InputWindow window(*inputs_[0], request_.buffer_bytes);
            if (!window.rewind_to(0)) {
                return failed(0, window);
            }
            ply::HeaderRewriter rewriter(
                edits, part, [this](std::string_view bytes) { output_.put(bytes_of(bytes)); });
            std::uint64_t left = facts_[0].header_bytes;
            bool ok = true;
            while (ok && left > 0 && window.ensure(1)) {
                // The window may hold record bytes behind the header; the rewriter must see none
                // of them. With 300 header bytes left and 4096 held, it is given 300.
                const auto part_bytes =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, window.size()));
                ok = rewriter.take(std::string_view(
                    reinterpret_cast<const char*>(window.bytes().data()), part_bytes));
                window.consume(part_bytes);
                left -= part_bytes;
            }
            // Looked at before the rewriter's own verdict, so a failed read is not reported as a
            // problem in the header.
            if (window.failure()) {
                return failed(0, window);
            }
            if (!(ok && rewriter.finish())) {
                return refuse(0, {rewriter.problem()});
            }
        }
        // An end_header that ended its input is given its line end.
        if (first_unterminated_) {
            output_.put(bytes_of(request_.plain_header ? std::string_view("\n")
                                                       : line_end_text(first_ending_)));
        }
        // A failed write gives no refusal here; finish() puts it into the report.
        return !output_.failed();
    }

    // Element `e`'s records of input `i`, walked into the output.
    bool section(std::size_t e, std::size_t i) {
        InputFacts& facts = facts_[i];
        with_counts(i);
        const std::optional<std::uint64_t> begin = begin_of(i, e);
        if (!begin) {
            return false;
        }
        // No records, or records without properties, take up no bytes: the next element begins at
        // the same offset, and noting it saves a binary input an offsets pass.
        if (facts.counts[e] == 0 || first_.elements[e].field_count == 0) {
            facts.begins[e + 1] = *begin;
            facts.known[e + 1] = true;
            return true;
        }
        const bool text_in = facts.encoding == ply::Encoding::ascii;
        InputWindow window(*inputs_[i],
                           text_in ? request_.text_buffer_bytes : request_.buffer_bytes);
        if (!window.rewind_to(*begin)) {
            return failed(i, window);
        }
        // read_in_place() has an effect and must come before the tests of the hook: it is to be
        // tried for every binary to binary section, whether or not a hook is set. Where it returns
        // false the window reads through its buffer.
        if (!text_in && report_.to != ply::Encoding::ascii && window.read_in_place() &&
            request_.after_first_view && !hook_called_) {
            hook_called_ = true;
            window.after_first_view(request_.after_first_view);
        }
        ReshapeWalk how;
        how.text_in = text_in;
        how.big_in = facts.encoding == ply::Encoding::binary_big_endian;
        // The section's first line: each record before it took one.
        std::uint64_t lines_before = 0;
        for (std::size_t k = 0; k < e; ++k) {
            lines_before += first_.elements[k].field_count > 0
                                ? static_cast<std::uint64_t>(facts.counts[k])
                                : 0;
        }
        how.first_line = facts.header_lines + 1 + lines_before;
        how.cr_lines = facts.cr_lines;
        how.text_out = report_.to == ply::Encoding::ascii;
        how.big_out = report_.to == ply::Encoding::binary_big_endian;
        how.line_end =
            request_.plain_header ? std::string_view("\n") : line_end_text(first_ending_);
        how.float_as_double = request_.float_as_double;
        how.shifts = &shifts_[i];
        // The walk is held to this one element, from its first record to this input's count of
        // them.
        how.range.from_element = e;
        how.range.first = 0;
        how.range.records_before = 0;
        how.range.count = facts.counts[e];
        const ReshapeOutcome outcome = walk_reshaped(first_, *plan_, window, output_, how);
        // Added before the outcome is judged, so values rounded in a section that stops early are
        // counted too.
        report_.rounded += outcome.rounded;
        report_.negative_list_count =
            report_.negative_list_count || outcome.notes.negative_list_count;
        // A mapped file may have been cut short during the walk, so this look comes before the
        // outcome is believed, even one that says complete.
        window.note_change();
        if (window.failure()) {
            return failed(i, window);
        }
        if (outcome.end == codec::WalkEnd::complete) {
            if (!text_in) {
                // The next element begins where this one's records end.
                facts.begins[e + 1] = window.offset();
                facts.known[e + 1] = true;
            }
            return !output_.failed();
        }
        // Every way out below is a refusal, and refuse() would leave the result at converted.
        report_.result = StreamResult::refused;
        if (outcome.value_fault) {
            return refuse(i, {codec::describe(*outcome.value_fault)});
        }
        if (outcome.cast_refusal) {
            return refuse(i, {*outcome.cast_refusal});
        }
        if (!text_in && outcome.notes.cut) {
            return cut_refusal(i, outcome.notes.cut->element, outcome.notes.cut->whole_records);
        }
        // The offsets pass found every record whole: only a file that
        // changed since ends early here.
        return refuse(i, {"changed while it was read: it ends before its last record"});
    }

    // What follows each input's last record, kept after all the records:
    // all of it, but blank lines after a text body.
    void tails() {
        report_.tails.assign(inputs_.size(), 0);
        for (std::size_t i = 0; i < inputs_.size() && !output_.failed(); ++i) {
            with_counts(i);
            // The entry past the last element. For a binary input whose last element was dropped,
            // this starts the offsets pass.
            const std::optional<std::uint64_t> end = begin_of(i, first_.elements.size());
            if (!end) {
                return;
            }
            report_.bytes_in += *end;
            InputWindow window(*inputs_[i], request_.buffer_bytes);
            if (!window.rewind_to(*end)) {
                failed(i, window);
                return;
            }
            const bool text_in = facts_[i].encoding == ply::Encoding::ascii;
            std::uint64_t copied = 0;
            bool blank = true;
            // Whether a tail is blank is known only at its end, after its bytes were put out; the
            // mark is what they can be taken back to.
            output_.mark_record();
            while (!output_.failed() && (window.size() > 0 || window.fill())) {
                const auto bytes = window.bytes();
                blank = blank && std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) {
                            return b == ' ' || b == '\t' || b == '\r' || b == '\n';
                        });
                output_.put(bytes);
                copied += bytes.size();
                window.consume(bytes.size());
            }
            if (window.failure()) {
                failed(i, window);
                return;
            }
            // Taken back only when the tail is no longer than the output's capacity; a longer
            // blank one stays and is counted. A binary tail is kept even if its bytes look blank,
            // as they may be data.
            if (text_in && blank && copied <= output_.capacity()) {
                output_.drop_record();
                copied = 0;
            }
            report_.tails[i] = copied;
            report_.tail_bytes += copied;
            // Together with the offset added above, this makes the input's bytes used up to its
            // end, less a blank tail that was dropped.
            report_.bytes_in += copied;
        }
    }

    void finish() {
        // Flushed first, since the last write may itself fail and the total and the failure are
        // read after it.
        output_.flush();
        report_.output_started = output_.total() > 0;
        // A refusal stands even when the output failed as well; any other result gives way to the
        // write failure.
        if (output_.failure() && report_.result != StreamResult::refused) {
            report_.result = StreamResult::failed;
            report_.failure = output_.failure();
        }
    }

    const std::vector<platform::InputStream*>& inputs_;
    const std::vector<std::string>& names_;
    const StreamRequest& request_;
    bool hook_called_ = false;  // the seam is called once in all
    OutputWindow output_;
    MergeReport report_;
    std::vector<InputFacts> facts_;
    // The first input's elements and fields, with the record counts of whichever input
    // with_counts() was last called for.
    ply::RecordLayout first_;
    ply::LineEnding first_ending_ = ply::LineEnding::lf;
    bool first_unterminated_ = false;
    // Empty until plan() succeeds; the later steps use it without a check.
    std::optional<ply::ReshapePlan> plan_;
    std::vector<std::optional<std::int64_t>> counts_;
    // By input, then by the field's place in `first_.fields`; 0 where a value is not moved.
    std::vector<std::vector<std::int64_t>> shifts_;
};

}  // namespace

MergeReport merge_files(const std::vector<platform::InputStream*>& inputs,
                        const std::vector<std::string>& names, platform::OutputStream& output,
                        const StreamRequest& request) {
    return Merger(inputs, names, output, request).run();
}

}  // namespace plyswap::stream
