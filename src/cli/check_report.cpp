/*
 * Turns the findings of one checked file into text, as lines for people or as a single JSON
 * object. The lines are built whole and returned, while the JSON goes out through the caller's
 * function as it is made. In that object a small head and a small tail are built as trees, and the
 * elements are joined by hand between them, so the braces and commas at the seams have to match.
 * All of that JSON passes through one buffer, which keeps the pieces in order and must be flushed
 * at the end. A file that could not be read has no check to report, so its object is made
 * separately.
 */
#include "cli/check_report.h"

#include <nlohmann/json.hpp>

#include "cli/shown_name.h"
#include "cli/stats_report.h"
#include "cli/summary.h"
#include "ply/type_words.h"

namespace plyswap::cli {

namespace {

using check::FileCheck;
using check::Finding;
using check::Severity;

// A note leaves the switch and takes the last return. With no default label, a compiler's switch
// warning can point out a severity added later.
const char* severity_word(Severity severity) {
    switch (severity) {
        case Severity::error:
            return "error";
        case Severity::warning:
            return "warning";
        case Severity::note:
            break;
    }
    return "note";
}

// Mixed endings win over the single ending held in the check, which is then not reported.
const char* ending_word(const FileCheck& check) {
    if (check.mixed_endings) {
        return "mixed";
    }
    switch (check.ending) {
        case ply::LineEnding::crlf:
            return "crlf";
        case ply::LineEnding::cr:
            return "cr";
        case ply::LineEnding::lf:
            break;
    }
    return "lf";
}

// JSON text of a value. Names and comments are bytes: what is not UTF-8
// is shown as U+FFFD.
std::string dumped(const nlohmann::ordered_json& value) {
    // An indent of -1 keeps the text on one line, and the false leaves characters beyond ASCII as
    // they are instead of writing escapes. The library's default handler would throw on bytes that
    // are not UTF-8.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Pieces of text handed on in runs of some kilobytes.
class JsonPieces {
public:
    // The function is held by reference, so it must outlive this object. Nothing is written on
    // destruction: whoever puts the last piece has to call flush.
    explicit JsonPieces(const std::function<void(std::string_view)>& write) : write_(write) {}
    // The size is tested after the piece is added, so a piece is not split and a run may pass the
    // limit: 65,530 bytes held and a piece of 100 go out as one run of 65,630.
    void put(std::string_view piece) {
        held_ += piece;
        if (held_.size() >= run_bytes) {
            flush();
        }
    }
    void flush() {
        if (!held_.empty()) {
            write_(held_);
            held_.clear();
        }
    }

private:
    static constexpr std::size_t run_bytes = std::size_t{64} << 10;
    const std::function<void(std::string_view)>& write_;
    std::string held_;
};

// Bytes of a line for one element beside its name: ", ", a blank and the
// count; escaped names and long counts may take more.
constexpr std::size_t element_room = 8;

// Only these two kinds of finding get their place in the body added to the message. The byte
// offset is preferred, and the line is used when there is no offset.
std::string finding_line(const Finding& finding) {
    std::string line = std::string(severity_word(finding.severity)) + ": ";
    if (finding.header_line) {
        line += "header line " + with_thousands(*finding.header_line) + ": ";
    }
    line += finding.message;
    if (finding.kind == "body_ends_early" || finding.kind == "tail") {
        if (finding.offset) {
            line += " (at byte " + with_thousands(*finding.offset) + ")";
        } else if (finding.line) {
            line += " (line " + with_thousands(*finding.line) + ")";
        }
    }
    return line;
}

}  // namespace

// Errors outrank warnings. Notes count for neither, so a file with notes alone is "ok".
std::string check_verdict(const FileCheck& check) {
    return check.errors > 0 ? "errors" : check.warnings > 0 ? "warnings" : "ok";
}

std::vector<std::string> check_lines(const std::string& name, const FileCheck& check,
                                     const check::Cause* cause) {
    std::vector<std::string> lines;
    if (check.errors == 0 && check.warnings == 0) {
        std::string line =
            name + ": ok, " +
            (check.encoding == ply::Encoding::ascii ? std::string("ASCII")
                                                    : "binary " + encoding_name(check.encoding));
        if (!check.version.empty()) {
            line += " " + escaped(check.version);
        }
        // Room for every element at once: a header may declare very many.
        std::size_t room = line.size();
        for (const ply::ElementLayout& element : check.layout.elements) {
            // An estimate, not a limit: "vertex" with 9,999 records takes 2 + 6 + 1 + 5 = 14
            // bytes, just its 6 and the 8 added here. A longer count only makes the string grow.
            room += element.name_size + element_room;
        }
        line.reserve(room);
        for (const ply::ElementLayout& element : check.layout.elements) {
            line += ", " + escaped(check.layout.name_of(element)) + " " +
                    with_thousands(static_cast<std::uint64_t>(element.records));
        }
        lines.push_back(std::move(line));
    }
    // Runs for a sound file too, whose notes then follow its "ok" line.
    for (const Finding& finding : check.findings) {
        lines.push_back(name + ": " + finding_line(finding));
    }
    // The check may count more findings than it holds: 120 counted and 100 held give "and 20 more
    // problems". The test also keeps the unsigned subtraction from wrapping.
    if (check.finding_count > check.findings.size()) {
        const std::uint64_t more = check.finding_count - check.findings.size();
        lines.push_back(name + ": and " + with_thousands(more) +
                        (more == 1 ? " more problem" : " more problems"));
    }
    if (cause) {
        lines.push_back(name + ": cause: " + cause->message +
                        (cause->repairable ? "; --repair mends it" : ""));
    }
    return lines;
}

std::string unreadable_json(const std::string& name, const std::string& reason) {
    nlohmann::ordered_json object;
    object["file"] = name;
    object["verdict"] = "unreadable";
    object["reason"] = reason;
    object["problems"] = nlohmann::ordered_json::array();
    object["more_problems"] = 0;
    return dumped(object);
}

void write_check_json(const std::string& name, const FileCheck& check,
                      const std::function<void(std::string_view)>& write, const check::Cause* cause,
                      bool with_stats) {
    // The fields before the elements and after them are small objects
    // made whole; the elements between them are written one by one, each
    // property on its own, so that no tree of the whole header is made.
    nlohmann::ordered_json head;
    // An ordered_json keeps its fields in the order they are first set, so the order of these
    // assignments is the order in the output.
    head["file"] = name;
    head["verdict"] = check_verdict(check);
    nlohmann::ordered_json tail;
    // Without an accepted header, the encoding, the sizes and, further down, the elements are left
    // out altogether, not written as empty values.
    if (check.header_accepted) {
        head["encoding"] = std::string(ply::encoding_word(check.encoding));
        head["version"] = check.version;
        head["line_ending"] = ending_word(check);
        head["comments"] = check.comments;
        head["obj_info"] = check.obj_info;
        const auto cuts = [](const std::vector<ply::CutText>& cut) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const ply::CutText& text : cut) {
                // A braced list made up of pairs that each begin with a string becomes a JSON
                // object, so this appends an object and not nested arrays.
                list.push_back({{"index", text.index}, {"length", text.length}});
            }
            return list;
        };
        if (!check.comments_cut.empty()) {
            head["comments_cut"] = cuts(check.comments_cut);
        }
        if (!check.obj_info_cut.empty()) {
            head["obj_info_cut"] = cuts(check.obj_info_cut);
        }
        if (check.more_comments > 0) {
            head["more_comments"] = check.more_comments;
        }
        if (check.more_obj_info > 0) {
            head["more_obj_info"] = check.more_obj_info;
        }
        // Kept in the tail so that it comes after the elements whose properties it counts.
        if (check.layout.fields_left_out > 0) {
            tail["more_properties"] = check.layout.fields_left_out;
        }
        tail["header_bytes"] = check.header_bytes;
        tail["body_bytes"] = check.body_bytes;
        tail["bytes_after_last_record"] = check.tail_bytes;
    }
    nlohmann::ordered_json problems = nlohmann::ordered_json::array();
    for (const Finding& finding : check.findings) {
        // Begun as an empty object, so that a finding with no known place shows {} and not null.
        nlohmann::ordered_json position = nlohmann::ordered_json::object();
        if (finding.header_line) {
            position["header_line"] = *finding.header_line;
        }
        if (finding.element) {
            position["element"] = *finding.element;
        }
        if (finding.record) {
            position["record"] = *finding.record;
        }
        if (finding.offset) {
            position["offset"] = *finding.offset;
        }
        if (finding.line) {
            position["line"] = *finding.line;
        }
        problems.push_back({{"kind", finding.kind},
                            {"severity", severity_word(finding.severity)},
                            {"message", finding.message},
                            {"position", position}});
    }
    tail["problems"] = problems;
    tail["more_problems"] = check.finding_count - check.findings.size();
    // The field is written in either case, with null for no known cause, so a reader need not test
    // whether it is there.
    if (cause) {
        tail["cause"] = {{"kind", cause->kind},
                         {"message", cause->message},
                         {"repairable", cause->repairable},
                         {"changes", cause->changes}};
    } else {
        tail["cause"] = nullptr;
    }

    JsonPieces out(write);
    // The head holds at least the file and the verdict, so once its brace is gone a comma may
    // follow: {"file":"a.ply","verdict":"ok"} loses only its last character.
    std::string text = dumped(head);
    text.pop_back();  // the closing brace: more fields follow
    out.put(text);
    if (check.header_accepted) {
        out.put(",\"elements\":[");
        for (std::size_t e = 0; e < check.layout.elements.size(); ++e) {
            const ply::ElementLayout& element = check.layout.elements[e];
            out.put(e == 0 ? "{\"name\":" : ",{\"name\":");
            // The name goes through dumped to get its quotes and escapes. The pieces around it are
            // finished JSON and go out as they are.
            out.put(dumped(std::string(check.layout.name_of(element))));
            out.put(",\"count\":" + std::to_string(element.records) + ",\"properties\":[");
            bool first = true;
            for (const ply::FieldLayout& field : check.layout.fields_of(element)) {
                nlohmann::ordered_json property;
                property["name"] = std::string(check.layout.name_of(field));
                property["type"] = std::string(ply::type_word(field.type).name);
                // Present only for a list, so the field itself tells a list from a single value.
                if (field.is_list) {
                    property["count_type"] = std::string(ply::type_word(field.count).name);
                }
                out.put(first ? "" : ",");
                out.put(dumped(property));
                first = false;
            }
            out.put("]}");
        }
        out.put("]");
    }
    if (with_stats) {
        out.put(",");
        // The figures go through the same buffer. Handed straight to `write`, they would come out
        // ahead of the pieces still held.
        write_stats_json(check, [&out](std::string_view piece) { out.put(piece); });
    }
    text = dumped(tail);
    // The tail is never empty either, since problems, more_problems and cause are set for every
    // check. Its own closing brace closes the whole object.
    text.front() = ',';  // the opening brace: these fields go on the object
    out.put(text);
    // Sends the last run, which is usually short of the limit and would otherwise be lost.
    out.flush();
}

}  // namespace plyswap::cli
