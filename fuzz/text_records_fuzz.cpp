// Text bodies converted to binary: the fuzzer's bytes choose a small layout
// and then the body's words, separators and line ends; the conversion must
// give exactly what the rules alone give (support/text_model.h): the
// records in the byte order asked for, or the first fault with its line,
// element, record, property and item; the records held whole when the text
// ends early; what follows the last record. A body converted without a
// fault, turned into text and back, gives the same bytes again.
//
// The choice stream (fuzz/make_seeds.py writes seeds in it):
//   flags: bit 0 big-endian output; bits 1-2 the header's line ends (LF,
//     CR LF, CR); bits 3-5 the size of the input's reads (1 to 7 bytes,
//     or all at once)
//   elements: 1 + b % 2; for each, its record count (b % 5) and its
//     properties (1 + b % 3), each one byte: b % 4 == 3 a list (count type
//     from the next byte, item type from the one after), else a scalar of
//     type (b / 4) % 8
//   then the body, choice by choice, each byte % 8:
//     0-3 a word from `words` (the next byte), after a blank unless at a
//         line's start; 4 a run of blanks; 5 a line end (the next byte
//         says which); 6 an empty line; 7 one raw byte (the next byte)
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stream/stream_conversion.h"
#include "support/check.h"
#include "support/fuzz_input.h"
#include "support/memory_streams.h"
#include "support/text_model.h"

using namespace plyswap;
using namespace plyswap::fuzz;

namespace {

constexpr std::array<std::string_view, 8> type_words{"char", "uchar", "short", "ushort",
                                                     "int",  "uint",  "float", "double"};
constexpr std::array<ModelType, 8> model_types{ModelType::i8,  ModelType::u8,  ModelType::i16,
                                               ModelType::u16, ModelType::i32, ModelType::u32,
                                               ModelType::f32, ModelType::f64};

const std::array<std::string, 40> words{"0",
                                        "1",
                                        "-1",
                                        "+7",
                                        "127",
                                        "128",
                                        "-128",
                                        "-129",
                                        "255",
                                        "256",
                                        "65535",
                                        "65536",
                                        "-32769",
                                        "2147483647",
                                        "2147483648",
                                        "4294967295",
                                        "4294967296",
                                        "1.5",
                                        "-0",
                                        "1e3",
                                        "1e39",
                                        "3.4028236e38",
                                        "1e-50",
                                        "nan",
                                        "-NaN",
                                        "inf",
                                        "Infinity",
                                        "abc",
                                        "1e",
                                        ".",
                                        "0x10",
                                        "nan(7)",
                                        std::string(300, '1'),
                                        "5e-324",
                                        "1e309",
                                        "+-1",
                                        ".5e-3",
                                        "3",
                                        "2",
                                        "-2"};

constexpr std::array<std::string_view, 3> line_ends{"\n", "\r\n", "\r"};
constexpr std::array<std::string_view, 3> blank_runs{" ", "\t", "  \t "};

struct Generated {
    std::vector<ModelElement> elements;
    std::string header;
    std::uint64_t header_lines = 0;
    std::string body;
    bool big_endian = false;
    bool cr_lines = false;
    std::size_t piece = SIZE_MAX;
};

Generated generate(FuzzInput& in) {
    Generated g;
    const std::uint8_t flags = in.byte();
    g.big_endian = (flags & 1) != 0;
    const std::size_t header_ending = ((flags >> 1) & 3) % 3;
    const std::string_view header_end = line_ends[header_ending];
    g.cr_lines = header_ending == 2;
    const unsigned piece = (flags >> 3) & 7;
    g.piece = piece == 0 ? SIZE_MAX : piece;
    std::vector<std::string> lines{"ply", "format ascii 1.0"};
    const int element_count = 1 + in.byte() % 2;
    for (int e = 0; e < element_count; ++e) {
        ModelElement element;
        element.records = in.byte() % 5;
        lines.push_back("element e" + std::to_string(e) + " " + std::to_string(element.records));
        const int fields = 1 + in.byte() % 3;
        for (int f = 0; f < fields; ++f) {
            const std::uint8_t choice = in.byte();
            ModelField field;
            const std::string name = " p" + std::to_string(f);
            if (choice % 4 == 3) {
                field.is_list = true;
                const std::size_t count = in.byte() % 6;  // integer types only
                const std::size_t item = in.byte() % 8;
                field.count = model_types[count];
                field.type = model_types[item];
                lines.push_back("property list " + std::string(type_words[count]) + " " +
                                std::string(type_words[item]) + name);
            } else {
                const std::size_t type = (choice / 4) % 8;
                field.type = model_types[type];
                lines.push_back("property " + std::string(type_words[type]) + name);
            }
            element.fields.push_back(field);
        }
        g.elements.push_back(element);
    }
    lines.push_back("end_header");
    for (const std::string& line : lines) {
        g.header += line + std::string(header_end);
    }
    g.header_lines = lines.size();

    bool line_start = true;
    while (!in.empty() && g.body.size() < 4096) {
        const std::uint8_t choice = in.byte();
        switch (choice % 8) {
            case 0:
            case 1:
            case 2:
            case 3:
                if (!line_start) {
                    g.body += ' ';
                }
                g.body += words[in.byte() % words.size()];
                line_start = false;
                break;
            case 4:
                g.body += blank_runs[in.byte() % blank_runs.size()];
                break;
            case 5:
                g.body += line_ends[in.byte() % line_ends.size()];
                line_start = true;
                break;
            case 6:
                g.body += "\n\n";
                line_start = true;
                break;
            default:
                g.body += static_cast<char>(in.byte());
                break;
        }
    }
    return g;
}

stream::StreamReport convert(const std::string& input, ply::Encoding to, std::size_t piece,
                             std::vector<std::uint8_t>& output) {
    testing::MemoryInput in(testing::Bytes(input.begin(), input.end()), {.piece = piece});
    testing::MemoryOutput out;
    stream::StreamRequest request;
    request.to = to;
    request.buffer_bytes = 4096;
    request.text_buffer_bytes = 4096;
    stream::StreamConversion conversion(in, out, request);
    const stream::StreamReport report = conversion.run();
    output = out.bytes();
    return report;
}

codec::ValueFault::Kind fault_kind(ModelFault fault) {
    switch (fault) {
        case ModelFault::out_of_range:
            return codec::ValueFault::Kind::out_of_range;
        case ModelFault::too_long:
            return codec::ValueFault::Kind::too_long;
        case ModelFault::missing_value:
            return codec::ValueFault::Kind::missing_value;
        case ModelFault::extra_value:
            return codec::ValueFault::Kind::extra_value;
        case ModelFault::blank_line:
            return codec::ValueFault::Kind::blank_line;
        default:
            return codec::ValueFault::Kind::not_a_number;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const Generated g = generate(in);
    const auto order =
        g.big_endian ? ply::Encoding::binary_big_endian : ply::Encoding::binary_little_endian;
    std::vector<std::uint8_t> output;
    const stream::StreamReport report = convert(g.header + g.body, order, g.piece, output);
    const TextOutcome expected =
        model_text_body(g.elements, g.body, g.header_lines, g.cr_lines, g.big_endian, 4096);

    if (expected.fault != ModelFault::none) {
        FUZZ_CHECK(report.result == stream::StreamResult::refused, "a fault is refused");
        FUZZ_CHECK(report.fault.has_value(), "the refusal names its fault");
        const codec::ValueFault& fault = *report.fault;
        FUZZ_CHECK(fault.kind == fault_kind(expected.fault), "the fault's kind");
        FUZZ_CHECK(fault.line == expected.line, "the fault's line");
        FUZZ_CHECK(fault.element == "e" + std::to_string(expected.element), "the fault's element");
        FUZZ_CHECK(fault.record == expected.record, "the fault's record");
        const std::string property =
            expected.field < 0 ? std::string() : "p" + std::to_string(expected.field);
        FUZZ_CHECK(fault.property == property, "the fault's property");
        FUZZ_CHECK(fault.in_list == expected.in_list, "a fault of an item or not");
        FUZZ_CHECK(!expected.in_list || fault.item == expected.item, "the fault's item");
        return 0;
    }
    FUZZ_CHECK(report.result == stream::StreamResult::converted, "no fault converts");
    std::string header = g.header;
    const std::string binary_word = g.big_endian ? "binary_big_endian" : "binary_little_endian";
    header.replace(header.find("ascii"), 5, binary_word);
    std::vector<std::uint8_t> wanted(header.begin(), header.end());
    wanted.insert(wanted.end(), expected.records.begin(), expected.records.end());
    wanted.insert(wanted.end(), expected.tail.begin(), expected.tail.end());
    FUZZ_CHECK(output == wanted, "the output is the model's records and tail");
    FUZZ_CHECK(report.input_ended_early == expected.input_ended_early, "an early end is reported");
    FUZZ_CHECK(report.negative_list_count == expected.negative_count, "negative counts reported");
    FUZZ_CHECK(report.tail_bytes == expected.tail.size(), "the tail is counted");

    // Through text and back: the same bytes.
    std::vector<std::uint8_t> text;
    const auto there =
        convert(std::string(output.begin(), output.end()), ply::Encoding::ascii, SIZE_MAX, text);
    FUZZ_CHECK(there.result == stream::StreamResult::converted, "binary becomes text");
    std::vector<std::uint8_t> back;
    const auto again = convert(std::string(text.begin(), text.end()), order, 3, back);
    FUZZ_CHECK(again.result == stream::StreamResult::converted, "that text becomes binary");
    FUZZ_CHECK(back == output, "binary to text to binary gives the same bytes");
    return 0;
}
