/*
 * Looks for one explanation of why a binary PLY body does not check, by trying mends and keeping
 * the first that works. find_cause turns away files that cannot be retried; Guesses then reads the
 * header text and goes through its guesses in a fixed order. A guess describes the mended file as
 * a splice, with another header, another range of body bytes or CRs left out, laid over the
 * unaltered input, and has the result checked like a file of its own. It becomes a cause when that
 * check comes out clean, so the splice in a returned cause has already passed.
 */
#include "check/causes.h"

#include <algorithm>
#include <array>

#include "check/header_mends.h"
#include "ply/type_words.h"
#include "values/shown_bytes.h"
#include "values/thousands.h"

namespace plyswap::check {

namespace {

std::string number(std::uint64_t value) {
    return values::with_thousands(value);
}

std::string records(std::uint64_t count) {
    return number(count) + (count == 1 ? " record" : " records");
}

// Names come from the file's header, so their bytes are escaped before they enter a message.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : ", ") + values::escaped_bytes(names[i]);
    }
    return text;
}

// Lives for one find_cause call and keeps references to its arguments. Guesses share the header
// text, the file's end and the vertex element found at construction, and do not change them.
class Guesses {
public:
    Guesses(platform::InputStream& file, const FileCheck& check, const CheckOptions& options)
        : file_(file), check_(check), options_(options) {
        // Comes back empty when the header cannot be read again; first() notices by the size.
        header_ = header_text(file, check.header_bytes);
        // The body's bytes are all those after the header, a tail's too.
        file_end_ = check.header_bytes + check.body_bytes;
        for (std::size_t e = 0; e < check.layout.elements.size(); ++e) {
            // The first element of that name is taken. Without one, vertex_ stays empty and the
            // two guesses about vertex properties give up.
            if (check.layout.name_of(check.layout.elements[e]) == "vertex") {
                vertex_ = e;
                break;
            }
        }
    }

    std::optional<Cause> first() {
        // The guesses edit this text and put it before the body, so with a header that was not
        // read whole none of them is tried.
        if (header_.size() != check_.header_bytes) {
            return std::nullopt;
        }
        // The order decides when more than one mend would fit, as the first clean one is returned
        // and the rest are not tried. A guess tests cheap conditions first, because trying a
        // splice means checking a whole file again.
        for (const auto guess :
             {&Guesses::extra_line_end, &Guesses::translated_line_ends, &Guesses::colours_as_float,
              &Guesses::undeclared_alpha, &Guesses::cut_file, &Guesses::records_uncounted}) {
            std::optional<Cause> cause = (this->*guess)();
            if (cause) {
                return cause;
            }
        }
        return std::nullopt;
    }

private:
    // The file as the splice gives it, checked.
    FileCheck check_of(const stream::Splice& splice) {
        stream::SplicedInput input(file_, splice);
        // Uses the caller's options, so the mended file is judged by the same settings as the
        // original.
        return check_file(input, options_);
    }
    bool fits(const stream::Splice& splice) { return body_checks_clean(check_of(splice)); }

    // The file as it stands: its own header, the body from the header's end with no upper limit,
    // and no CRs dropped. The guesses start from this and change what they suppose to be wrong.
    stream::Splice unchanged() const {
        return stream::Splice{header_, check_.header_bytes, std::nullopt, false};
    }

    std::optional<Cause> extra_line_end() {
        std::array<std::uint8_t, 2> first{};
        const platform::Transfer got = file_.read_at(check_.header_bytes, first);
        std::size_t length = 0;
        // A body of one byte can still be a lone LF, while CR LF needs both bytes read. A CR
        // without LF is not taken for a line end. The bytes may just as well be the first record's
        // data; whether the body fits without them decides.
        if (got.count >= 1 && first[0] == '\n') {
            length = 1;
        } else if (got.count == 2 && first[0] == '\r' && first[1] == '\n') {
            length = 2;
        }
        if (length == 0) {
            return std::nullopt;
        }
        stream::Splice splice = unchanged();
        // After a header of 200 bytes followed by a stray LF, the body is taken from byte 201.
        splice.body_from += length;
        if (!fits(splice)) {
            return std::nullopt;
        }
        return Cause{"extra_line_end",
                     "one line end too many after end_header: without it the body fits exactly",
                     true,
                     splice,
                     {"the line end after end_header's own dropped"}};
    }

    std::optional<Cause> translated_line_ends() {
        if (check_.ending != ply::LineEnding::crlf) {
            return std::nullopt;  // the translation would have made the header's CR LF too
        }
        const std::uint64_t added = count_cr_before_lf();
        // Without a CR to drop, the splice would be the same file again, and checking it would be
        // wasted.
        if (added == 0) {
            return std::nullopt;
        }
        stream::Splice splice = unchanged();
        splice.drop_cr_before_lf = true;
        if (!fits(splice)) {
            return std::nullopt;
        }
        return Cause{"line_end_translation",
                     "the body went through a line-end translation: a CR before each of " +
                         number(added) + " LF bytes; without those CRs the body fits exactly",
                     true,
                     splice,
                     {number(added) + " CR bytes before LF bytes taken out of the body"}};
    }

    // Supposes that the vertex element's single uint8 properties were written as 4-byte floats.
    // With three floats and three such properties a record is declared as 15 bytes but takes 24,
    // which puts everything after the first record out of step.
    std::optional<Cause> colours_as_float() {
        if (!vertex_) {
            return std::nullopt;
        }
        const ply::ElementLayout& element = check_.layout.elements[*vertex_];
        std::vector<std::string> names;
        std::string word;
        for (const ply::FieldLayout& field : check_.layout.fields_of(element)) {
            // The choice goes by type and not by name, so a uint8 property that is no colour is
            // retyped along with the others. Lists are left as they are.
            if (!field.is_list && field.value_type == ply::ValueType::uint8) {
                names.emplace_back(check_.layout.name_of(field));
                // Keeps to the header's own style of type words: uint8 gives float32, another
                // spelling gives float. The last property that matches sets the word for them all.
                word = ply::type_word(field.type).name == "uint8" ? "float32" : "float";
            }
        }
        if (names.empty()) {
            return std::nullopt;
        }
        HeaderText header(header_);
        header.set_types(*vertex_, names, word);
        stream::Splice splice = unchanged();
        splice.header = header.text();
        if (!fits(splice)) {
            return std::nullopt;
        }
        const std::string listed = joined(names);
        return Cause{"colours_written_as_float",
                     "element vertex: " + listed + " declared uchar but written as float: read " +
                         "as float, the body fits exactly and every vertex index is in range",
                     true,
                     splice,
                     {"element vertex: " + listed + " declared " + word + ", as written"}};
    }

    // Supposes one more byte after blue in the vertex records: 15 declared bytes would then be 16
    // in the file. It needs a single uint8 property named blue and no property named alpha.
    std::optional<Cause> undeclared_alpha() {
        if (!vertex_) {
            return std::nullopt;
        }
        const ply::ElementLayout& element = check_.layout.elements[*vertex_];
        const ply::FieldLayout* blue = nullptr;
        for (const ply::FieldLayout& field : check_.layout.fields_of(element)) {
            const std::string_view name = check_.layout.name_of(field);
            if (name == "alpha") {
                return std::nullopt;
            }
            if (name == "blue" && !field.is_list) {
                blue = &field;
            }
        }
        if (!blue || blue->value_type != ply::ValueType::uint8) {
            return std::nullopt;
        }
        // Borrows blue's own type word, so that a header saying uchar gets `property uchar alpha`.
        const std::string line =
            "property " + std::string(ply::type_word(blue->type).name) + " alpha";
        HeaderText header(header_);
        header.add_after(*vertex_, "blue", line);
        stream::Splice splice = unchanged();
        splice.header = header.text();
        if (!fits(splice)) {
            return std::nullopt;
        }
        return Cause{"undeclared_alpha",
                     "element vertex: one byte more a record than declared after blue: an alpha "
                     "channel written but not declared; with it declared the body fits exactly",
                     true,
                     splice,
                     {"element vertex: `" + line + "` declared after blue, as written"}};
    }

    // The element of a finding, by its name.
    std::optional<std::size_t> element_named(const std::string& name) const {
        // A finding carries the element's name and not its index; if a name occurs twice, the
        // first element is meant.
        for (std::size_t e = 0; e < check_.layout.elements.size(); ++e) {
            if (check_.layout.name_of(check_.layout.elements[e]) == name) {
                return e;
            }
        }
        return std::nullopt;
    }

    // Supposes that the file was cut: lowers the count of the element it ends in to the whole
    // records held, sets the counts of the elements after it to 0, and leaves out the partial
    // record.
    std::optional<Cause> cut_file() {
        const auto early =
            std::find_if(check_.findings.begin(), check_.findings.end(),
                         [](const Finding& f) { return f.kind == "body_ends_early"; });
        if (early == check_.findings.end() || !early->element || !early->record || !early->offset) {
            return std::nullopt;
        }
        const std::optional<std::size_t> cut = element_named(*early->element);
        if (!cut) {
            return std::nullopt;
        }
        // Records are numbered from 0, so the index of the first one not held whole is also the
        // number of whole ones: a cut in record 7 leaves records 0 to 6, which is 7.
        const auto whole = static_cast<std::uint64_t>(*early->record);
        HeaderText header(header_);
        std::vector<std::string> changes;
        const ply::RecordLayout& layout = check_.layout;
        const auto declared = static_cast<std::uint64_t>(layout.elements[*cut].records);
        header.set_count(*cut, whole);
        changes.push_back("element " + values::escaped_bytes(*early->element) + ": count " +
                          number(declared) + " set to " + number(whole) +
                          ", the whole records the file holds");
        for (std::size_t e = *cut + 1; e < layout.elements.size(); ++e) {
            const ply::ElementLayout& element = layout.elements[e];
            // Elements already at 0, or without fields, need no new count and get no line among
            // the changes.
            if (element.records > 0 && element.field_count > 0) {
                header.set_count(e, 0);
                changes.push_back("element " + values::escaped_bytes(layout.name_of(element)) +
                                  ": count " + number(static_cast<std::uint64_t>(element.records)) +
                                  " set to 0, none in the file");
            }
        }
        // The bytes from the cut record's beginning to the file's end: 10 for a file of 1,000
        // bytes whose last record begins at byte 990. The min keeps the unsigned difference from
        // wrapping should the offset lie past the end.
        const std::uint64_t partial = file_end_ - std::min(file_end_, *early->offset);
        if (partial > 0) {
            changes.push_back("the " + number(partial) + " bytes of the record cut short dropped");
        }
        stream::Splice splice = unchanged();
        splice.header = header.text();
        // An offset in the original file, like body_from, so the new header's length does not
        // shift it.
        splice.body_to = *early->offset;
        if (!fits(splice)) {
            return std::nullopt;
        }
        return Cause{
            "count_too_large",
            "element " + values::escaped_bytes(*early->element) + ": the header counts " +
                records(declared) + " but the file holds " + number(whole) + " whole ones" +
                (partial > 0 ? " and " + number(partial) + " bytes of the next, from byte " +
                                   number(*early->offset)
                             : std::string()) +
                ": the file was cut",
            true, splice, changes};
    }

    // The opposite of cut_file: bytes follow the last record, and they are supposed to be more
    // records of the last element that has fields. A first check with a raised count finds how
    // many there are, and a second one tests the true count.
    std::optional<Cause> records_uncounted() {
        if (check_.tail_bytes == 0) {
            return std::nullopt;
        }
        const ply::RecordLayout& layout = check_.layout;
        std::optional<std::size_t> last;
        for (std::size_t e = 0; e < layout.elements.size(); ++e) {
            if (layout.elements[e].field_count > 0) {
                last = e;
            }
        }
        if (!last) {
            return std::nullopt;
        }
        const auto declared = static_cast<std::uint64_t>(layout.elements[*last].records);
        // Counted as many as the bytes could be, the check says how many
        // whole records there are: the body must end exactly after them.
        HeaderText wide(header_);
        // A record takes at least one byte, so the tail cannot hold more records than it has
        // bytes. With 980 declared and 24 bytes behind them, 1,004 are asked for; at 12 bytes a
        // record the check ends early at record 982, which means 982 whole ones.
        wide.set_count(*last, declared + check_.tail_bytes);
        stream::Splice splice = unchanged();
        splice.header = wide.text();
        const FileCheck widened = check_of(splice);
        const auto early =
            std::find_if(widened.findings.begin(), widened.findings.end(),
                         [](const Finding& f) { return f.kind == "body_ends_early"; });
        // The early record must begin exactly at the end of the bytes, or a partial record is left
        // over. Its offset counts from the widened header, file_end_ from the original one, so
        // both sides are brought level: with headers of 201 and 200 bytes and a file of 11,984,
        // the offset must be 11,985.
        if (early == widened.findings.end() || !early->record || !early->offset ||
            *early->offset + header_.size() != file_end_ + splice.header.size()) {
            return std::nullopt;
        }
        const auto whole = static_cast<std::uint64_t>(*early->record);
        HeaderText header(header_);
        header.set_count(*last, whole);
        splice.header = header.text();
        // The count has to grow, and this is tested first because fits() checks the file once
        // more.
        if (whole <= declared || !fits(splice)) {
            return std::nullopt;
        }
        const std::string name = values::escaped_bytes(layout.name_of(layout.elements[*last]));
        return Cause{"count_too_small",
                     "element " + name + ": the header counts " + records(declared) + " but " +
                         number(whole) + " whole ones follow: the " + number(check_.tail_bytes) +
                         " bytes after the last record are " + records(whole - declared) + " more",
                     true,
                     splice,
                     {"element " + name + ": count " + number(declared) + " set to " +
                      number(whole) + ", the whole records the file holds"}};
    }

    // Counts, from the header's end on, the CR bytes that stand directly before an LF. In CR CR LF
    // that is one, the second.
    std::uint64_t count_cr_before_lf() {
        std::vector<std::uint8_t> piece(std::size_t{1} << 20);
        std::uint64_t at = check_.header_bytes;
        std::uint64_t count = 0;
        // Lives outside the loop so that a CR ending one piece and an LF beginning the next still
        // count as a pair.
        bool last_cr = false;
        for (;;) {
            const platform::Transfer got = file_.read_at(at, piece);
            if (got.count <= 0) {
                return count;
            }
            for (std::int64_t i = 0; i < got.count; ++i) {
                const std::uint8_t byte = piece[static_cast<std::size_t>(i)];
                count += last_cr && byte == '\n';
                last_cr = byte == '\r';
            }
            at += static_cast<std::uint64_t>(got.count);
        }
    }

    platform::InputStream& file_;
    const FileCheck& check_;
    const CheckOptions& options_;
    std::string header_;
    // Measured in the original file, header included, and used to tell whether a record ends where
    // the file does.
    std::uint64_t file_end_ = 0;
    std::optional<std::size_t> vertex_;
};

}  // namespace

// Returns the header's bytes as they are in the file, or an empty string when they cannot all be
// read; callers tell by comparing the size with header_bytes.
std::string header_text(platform::InputStream& file, std::uint64_t header_bytes) {
    std::string text(static_cast<std::size_t>(header_bytes), '\0');
    std::uint64_t at = 0;
    // One read may give fewer bytes than asked for, so reading goes on from where the last one
    // stopped.
    while (at < header_bytes) {
        const platform::Transfer got =
            file.read_at(at, {reinterpret_cast<std::uint8_t*>(text.data()) + at,
                              static_cast<std::size_t>(header_bytes - at)});
        if (got.count <= 0) {
            return {};
        }
        at += static_cast<std::uint64_t>(got.count);
    }
    return text;
}

// The test a mend has to pass, and also what keeps find_cause from looking for a cause where the
// body is sound.
bool body_checks_clean(const FileCheck& check) {
    if (!check.header_accepted || check.errors > 0 || check.tail_bytes > 0 || check.failure) {
        return false;
    }
    // These kinds rule a file out whether or not the check counted them as errors. A wrong mend
    // can give records that end in the right place and still hold impossible indices or counts.
    return std::none_of(check.findings.begin(), check.findings.end(), [](const Finding& f) {
        return f.kind == "index_out_of_range" || f.kind == "negative_count" || f.kind == "tail";
    });
}

std::optional<Cause> find_cause(platform::InputStream& file, const FileCheck& check,
                                const CheckOptions& options) {
    // Guesses read the same bytes again and again, so the input must allow reads at offsets. Text
    // bodies are left out, since the mends concern the byte layout of binary records.
    if (!check.header_accepted || check.encoding == ply::Encoding::ascii ||
        !file.reads_at_offsets() || body_checks_clean(check)) {
        return std::nullopt;
    }
    return Guesses(file, check, options).first();
}

}  // namespace plyswap::check
