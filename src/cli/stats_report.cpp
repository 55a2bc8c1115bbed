/*
 * Turns the figures of a file check into text, as lines for a reader or as a JSON member for a
 * program. Both writers walk the same layout, elements first and then their fields, and hand each
 * piece to the caller's function as soon as it is built. The layout must be the one from
 * check.figures_layout(), because figures are looked up by position in it. Small helpers build the
 * pieces, and those that format a range or a mean first make sure there are values to describe.
 */
#include "cli/stats_report.h"

#include <nlohmann/json.hpp>

#include "cli/shown_name.h"
#include "cli/summary.h"
#include "codec/number_text.h"
#include "ply/type_words.h"

namespace plyswap::cli {

namespace {

using check::CountFigures;
using check::ElementFigures;
using check::FileKind;
using check::ValueFigures;

// The switch has no default, so a compiler that checks enums can point out a kind added later
// without its words.
std::string kind_words(FileKind::Name name) {
    switch (name) {
        case FileKind::Name::gaussian_splats:
            return "3D Gaussian splats";
        case FileKind::Name::range_scan:
            return "range scan in the fixed records";
        case FileKind::Name::triangle_mesh:
            return "triangle mesh";
        case FileKind::Name::polygon_mesh:
            return "polygon mesh";
        case FileKind::Name::point_cloud:
            return "point cloud";
        case FileKind::Name::unknown:
            break;
    }
    return "no kind of file known from its properties";
}

// The spelling for programs, kept apart from kind_words so that rewording the line for readers
// leaves the JSON as it is.
std::string kind_key(FileKind::Name name) {
    switch (name) {
        case FileKind::Name::gaussian_splats:
            return "gaussian_splats";
        case FileKind::Name::range_scan:
            return "range_scan";
        case FileKind::Name::triangle_mesh:
            return "triangle_mesh";
        case FileKind::Name::polygon_mesh:
            return "polygon_mesh";
        case FileKind::Name::point_cloud:
            return "point_cloud";
        case FileKind::Name::unknown:
            break;
    }
    return "unknown";
}

// Splats return early with their degree and layout, and normals or colours go unmentioned for
// them. A negative degree means none is known and is left out. A result reads "3D Gaussian splats,
// spherical-harmonic degree 3, in the common layout" or "point cloud with normals".
std::string kind_line(const FileKind& kind) {
    std::string text = kind_words(kind.name);
    if (kind.name == FileKind::Name::gaussian_splats) {
        if (kind.degree >= 0) {
            text += ", spherical-harmonic degree " + std::to_string(kind.degree);
        }
        text += kind.layout_difference.empty()
                    ? ", in the common layout"
                    : ", not in the common layout (" + kind.layout_difference + ")";
        return text;
    }
    if (kind.name == FileKind::Name::triangle_mesh || kind.name == FileKind::Name::polygon_mesh ||
        kind.name == FileKind::Name::point_cloud) {
        if (kind.normals && kind.colours) {
            text += " with normals and colours";
        } else if (kind.normals) {
            text += " with normals";
        } else if (kind.colours) {
            text += " with colours";
        }
    }
    return text;
}

// A value as its property's type writes it: a float as the shortest text
// that reads back to that float, not to the double it is kept in.
std::string value_text(double value, ply::ValueType type) {
    codec::Number number;
    number.type = type;
    // The float 0.1 kept in a double is 0.10000000149011612; narrowed back to a float first, it is
    // written as 0.1 again.
    if (type == ply::ValueType::float32) {
        number.single = static_cast<float>(value);
    } else if (type == ply::ValueType::float64) {
        number.real = value;
    } else {
        // PLY integers have at most 32 bits, so the double holds them exactly and the cast loses
        // nothing, signed or unsigned.
        number.integer = static_cast<std::int64_t>(value);
    }
    char text[codec::longest_number_text];
    // The length comes from write_number's result, so the text needs no terminating zero.
    return std::string(text, codec::write_number(number, text));
}

// Means go through here whatever the property's type, since the mean of the integers 1 and 2 is
// 1.5.
std::string real_text(double value) {
    return value_text(value, ply::ValueType::float64);
}

bool is_real(ply::ValueType type) {
    return !ply::is_integer(type);
}

// Callers must first see that finite() is above zero, or this divides by zero. NaN and infinite
// values are not counted in the divisor.
double mean_of(const ValueFigures& figures) {
    return figures.sum / static_cast<double>(figures.finite());
}

// A list names its count's type before its items' type, the order a PLY header uses.
std::string type_words(const ply::FieldLayout& field) {
    const std::string type(ply::type_word(field.type).name);
    return field.is_list ? "list " + std::string(ply::type_word(field.count).name) + " " + type
                         : type;
}

std::string plural(std::uint64_t count, const char* one, const char* many) {
    // Only exactly 1 takes the singular, so zero reads "0 records".
    return with_thousands(count) + " " + (count == 1 ? one : many);
}

// "0 to 2, mean 1", or "no values".
std::string range_words(const ValueFigures& figures, ply::ValueType type) {
    if (figures.values == 0) {
        return "no values";
    }
    // Values were read, but none was finite: there is no range to show, and mean_of would divide
    // by zero.
    if (figures.finite() == 0) {
        return "no finite values";
    }
    return value_text(figures.smallest, type) + " to " + value_text(figures.largest, type) +
           ", mean " + real_text(mean_of(figures));
}

std::string specials_words(const ValueFigures& figures) {
    if (figures.nan == 0 && figures.infinite == 0) {
        return "no NaN or infinite values";
    }
    // The record number is converted to unsigned only when the count is above zero; until then it
    // may be the negative mark that json_record turns into null. A result reads "2 NaN, the first
    // in record 14; no infinite values".
    const std::string nan = figures.nan == 0
                                ? "no NaN"
                                : with_thousands(figures.nan) + " NaN, the first in record " +
                                      with_thousands(static_cast<std::uint64_t>(figures.first_nan));
    const std::string infinite =
        figures.infinite == 0
            ? "no infinite values"
            : with_thousands(figures.infinite) + " infinite, the first in record " +
                  with_thousands(static_cast<std::uint64_t>(figures.first_infinite));
    return nan + "; " + infinite;
}

std::string counts_words(const CountFigures& counts, bool faces) {
    // Without a list there is no smallest or largest count to print.
    if (counts.lists == 0) {
        return "no lists";
    }
    std::string words =
        "counts " + std::to_string(counts.smallest) + " to " + std::to_string(counts.largest);
    // The split by corner count is given for faces only, as in "counts 3 to 4 (10 triangles, 2
    // quads, 0 others)".
    if (faces) {
        words += " (" + plural(counts.triangles, "triangle", "triangles") + ", " +
                 plural(counts.quads, "quad", "quads") + ", " +
                 plural(counts.others, "other", "others") + ")";
    }
    return words;
}

std::string element_words(const ply::ElementLayout& element, const ElementFigures& figures,
                          bool binary) {
    std::string words;
    // The layout holds the number of records declared and the figures the number read, so a body
    // cut short reads "3 of 5 records read whole".
    if (figures.records == element.records) {
        words = plural(static_cast<std::uint64_t>(element.records), "record", "records");
    } else {
        words = with_thousands(static_cast<std::uint64_t>(figures.records)) + " of " +
                plural(static_cast<std::uint64_t>(element.records), "record", "records") +
                " read whole";
    }
    if (element.property_count == 0) {
        return words + ", no properties";
    }
    // Sizes are given for binary files, once a record has been read. Records of one size read "of
    // 12 bytes", others "of 13 to 17 bytes".
    if (binary && figures.records > 0) {
        words += figures.smallest_bytes == figures.largest_bytes
                     ? " of " + plural(figures.largest_bytes, "byte", "bytes")
                     : " of " + with_thousands(figures.smallest_bytes) + " to " +
                           with_thousands(figures.largest_bytes) + " bytes";
    }
    return words;
}

std::string file_words(const check::FileCheck& check) {
    std::string words = check.encoding == ply::Encoding::ascii
                            ? std::string("ASCII")
                            : "binary " + encoding_name(check.encoding);
    if (!check.version.empty()) {
        // The version text is escaped like the names from the header, so control bytes in it do
        // not reach the terminal.
        words += " " + escaped(check.version);
    }
    return words;
}

// JSON text of a string: bytes that are not UTF-8 shown as U+FFFD.
std::string json_string(std::string_view text) {
    // The default error handler throws on bytes that are not UTF-8, which would break off the
    // report halfway. The result already has its quotes, so callers add none.
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_record(std::int64_t record) {
    // A negative record means that no such value was met.
    return record < 0 ? "null" : std::to_string(record);
}

// Returns bare members without braces, so that the caller can put the name before them and a
// list's counts after them.
std::string value_json(const ValueFigures& figures, ply::ValueType type) {
    // With no finite value the range and the mean become null, which also keeps mean_of from
    // dividing by zero. JSON has no way to write NaN or infinity as a number.
    const bool any = figures.finite() > 0;
    std::string text = "\"values\":" + std::to_string(figures.values) +
                       ",\"smallest\":" + (any ? value_text(figures.smallest, type) : "null") +
                       ",\"largest\":" + (any ? value_text(figures.largest, type) : "null") +
                       ",\"mean\":" + (any ? real_text(mean_of(figures)) : "null");
    // Integer types cannot hold NaN or infinity, so these members are left out for them, not
    // written as 0.
    if (is_real(type)) {
        text += ",\"nan\":" + std::to_string(figures.nan) +
                ",\"first_nan_record\":" + json_record(figures.first_nan) +
                ",\"infinite\":" + std::to_string(figures.infinite) +
                ",\"first_infinite_record\":" + json_record(figures.first_infinite);
    }
    return text;
}

std::string counts_json(const CountFigures& counts) {
    const bool any = counts.lists > 0;
    // Starts with a comma because it is appended straight after value_json's members.
    return ",\"counts\":{\"lists\":" + std::to_string(counts.lists) +
           ",\"smallest\":" + (any ? std::to_string(counts.smallest) : "null") +
           ",\"largest\":" + (any ? std::to_string(counts.largest) : "null") +
           ",\"triangles\":" + std::to_string(counts.triangles) +
           ",\"quads\":" + std::to_string(counts.quads) +
           ",\"others\":" + std::to_string(counts.others) + "}";
}

std::string kind_json(const FileKind& kind) {
    std::string text = "{\"name\":\"" + kind_key(kind.name) + "\"";
    text += ",\"normals\":" + std::string(kind.normals ? "true" : "false");
    text += ",\"colours\":" + std::string(kind.colours ? "true" : "false");
    // These members exist for splats only. layout_difference appears only when common_layout is
    // false, and a negative degree becomes null.
    if (kind.name == FileKind::Name::gaussian_splats) {
        text += ",\"rest_properties\":" + std::to_string(kind.rest_properties);
        text += ",\"sh_degree\":" + (kind.degree < 0 ? "null" : std::to_string(kind.degree));
        text +=
            ",\"common_layout\":" + std::string(kind.layout_difference.empty() ? "true" : "false");
        if (!kind.layout_difference.empty()) {
            text += ",\"layout_difference\":" + json_string(kind.layout_difference);
        }
    }
    return text + "}";
}

}  // namespace

// Nothing is written when the check gathered no figures. name goes into each line as it is given,
// while names from the header pass through escaped.
void write_stats_lines(const std::string& name, const check::FileCheck& check,
                       const std::function<void(std::string_view)>& line) {
    if (!check.figures) {
        return;
    }
    const check::Figures& figures = *check.figures;
    const ply::RecordLayout& layout = check.figures_layout();
    const bool binary = check.encoding != ply::Encoding::ascii;
    line(name + ": " + file_words(check) + ", " + kind_line(check::kind_of(layout, &figures)));
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const ply::ElementLayout& element = layout.elements[e];
        const std::string element_name = escaped(layout.name_of(element));
        line(name + ": element " + element_name + ": " +
             element_words(element, figures.element(layout, e), binary));
        if (element.property_count == 0) {
            continue;
        }
        // An element whose fields were not all kept gets one line saying so, not figures for a
        // part of its properties.
        if (!check::has_every_field(layout, element)) {
            line(name + ":   properties not figured: " +
                 (layout.fields.empty() ? "the header names none"
                                        : "past the properties kept one by one"));
            continue;
        }
        const bool faces = element_name == "face";
        for (std::size_t f = 0; f < element.field_count; ++f) {
            // Figures are numbered across the whole layout, not within an element: with
            // first_field 3, the element's second field is at 4.
            const std::size_t at = element.first_field + f;
            const ply::FieldLayout& field = layout.fields[at];
            const ValueFigures values = figures.field(at);
            std::string text =
                name + ":   " + escaped(layout.name_of(field)) + " (" + type_words(field) + "): ";
            if (field.is_list) {
                // For a list field the range that follows describes the items, so the lists' own
                // lengths come first. The pointer is used unchecked, so counts(at) must exist for
                // each list field.
                text += counts_words(*figures.counts(at), faces) + "; items ";
            }
            text += range_words(values, field.value_type);
            // Left out for integers, which have no such values, and where there were no values at
            // all.
            if (is_real(field.value_type) && values.values > 0) {
                text += "; " + specials_words(values);
            }
            line(text);
        }
    }
}

// Writes a single member without enclosing braces, so the caller supplies the object around it and
// the commas beside it. The pieces form complete JSON only when joined in order, up to the last
// write.
void write_stats_json(const check::FileCheck& check,
                      const std::function<void(std::string_view)>& write) {
    if (!check.figures) {
        // The key is written even without figures, so a program reading the output can rely on
        // finding it.
        write("\"stats\":null");
        return;
    }
    const check::Figures& figures = *check.figures;
    const ply::RecordLayout& layout = check.figures_layout();
    const bool binary = check.encoding != ply::Encoding::ascii;
    write("\"stats\":{\"kind\":" + kind_json(check::kind_of(layout, &figures)) + ",\"elements\":[");
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const ply::ElementLayout& element = layout.elements[e];
        const ElementFigures records = figures.element(layout, e);
        const bool figured = check::has_every_field(layout, element);
        // The comma goes before each element except the first, so none is left trailing; the
        // properties below do the same.
        std::string text = e == 0 ? "{" : ",{";
        text += "\"name\":" + json_string(layout.name_of(element)) +
                ",\"records_read\":" + std::to_string(records.records) + ",\"record_bytes\":";
        text += binary && records.records > 0 && element.property_count > 0
                    ? "{\"smallest\":" + std::to_string(records.smallest_bytes) +
                          ",\"largest\":" + std::to_string(records.largest_bytes) + "}"
                    : "null";
        // An element without properties counts as figured, since nothing about it was left out.
        text += ",\"figured\":" +
                std::string(figured || element.property_count == 0 ? "true" : "false");
        text += ",\"properties\":[";
        write(text);
        // When not figured, the loop does not run and the array stays empty; "figured" being false
        // tells this apart from an element that has no properties.
        for (std::size_t f = 0; figured && f < element.field_count; ++f) {
            const std::size_t at = element.first_field + f;
            const ply::FieldLayout& field = layout.fields[at];
            text = f == 0 ? "{" : ",{";
            text += "\"name\":" + json_string(layout.name_of(field)) + "," +
                    value_json(figures.field(at), field.value_type);
            if (field.is_list) {
                text += counts_json(*figures.counts(at));
            }
            write(text + "}");
        }
        // Closes the property array and the element opened above, also when the loop wrote
        // nothing.
        write("]}");
    }
    write("]}");
}

}  // namespace plyswap::cli
