// Streamed conversions to and from text: binary files of every type and
// list count type to text and back byte for byte; text written by hand to
// binary, with its separators, line ends, tails and cut ends; every fault of
// a text body refused with its line, element, record and property.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "stream/stream_conversion.h"
#include "support/declared_ply.h"
#include "support/memory_streams.h"

namespace plyswap::testing {
namespace {

using ply::Encoding;
using stream::StreamResult;

// Everything goes through memory in one call, so output and report can be compared directly.
// `piece` sets how finely the input is handed over, and its default of SIZE_MAX sets no bound. An
// empty `to` leaves the target to the conversion; for text the tests below expect little-endian
// binary.
Streamed stream(const Bytes& input, std::optional<Encoding> to, std::size_t piece = SIZE_MAX) {
    stream::StreamRequest request;
    request.to = to;
    return stream_in_memory(input, request, {.piece = piece});
}

Streamed stream_text(const std::string& text, std::optional<Encoding> to = std::nullopt) {
    return stream(bytes_of(text), to);
}

// Text cannot carry a NaN's payload: the file's NaNs made plain quiet ones
// with their signs, which text carries exactly.
void plain_nans(PlyFile& file) {
    // Values are held as raw bits in 64-bit slots, so the type name has to decide how they are
    // read. The other types cannot hold a NaN and pass through untouched.
    for (PlyElement& element : file.elements) {
        for (PlyRecord& record : element.records) {
            for (std::size_t p = 0; p < element.properties.size(); ++p) {
                const std::string& type = element.properties[p].type;
                const bool is_list = !element.properties[p].count_type.empty();
                // Slot 0 of a list is its count, so a list's items start at 1, while a scalar's
                // one value is at 0. Starting at 0 for a list would read the count's bits as a
                // float.
                for (std::size_t v = is_list ? 1 : 0; v < record[p].size(); ++v) {
                    std::uint64_t& bits = record[p][v];
                    // Both spellings of a type have to be matched: a NaN missed under one of them
                    // would keep its payload and break the byte comparison after the trip through
                    // text.
                    if ((type == "float" || type == "float32") &&
                        std::isnan(std::bit_cast<float>(static_cast<std::uint32_t>(bits)))) {
                        // Only bit 31, the sign, survives, and the quiet NaN pattern is set below
                        // it: 0xffa00001 becomes 0xffc00000 and 0x7f800001 becomes 0x7fc00000. The
                        // mask also clears the upper half of the slot.
                        bits = (bits & 0x80000000u) | 0x7fc00000u;
                    }
                    if ((type == "double" || type == "float64") &&
                        std::isnan(std::bit_cast<double>(bits))) {
                        // The same for 64 bits: 0xfff0000000000001 becomes 0xfff8000000000000. The
                        // constants need their full width, as the sign is bit 63 here.
                        bits = (bits & 0x8000000000000000ULL) | 0x7ff8000000000000ULL;
                    }
                }
            }
        }
    }
}

// The vertex element takes each of the sixteen type spellings once, as a scalar. A record is 52
// bytes, so its 300 records alone are 15600 bytes. The helper thread test counts on these sizes
// and on vertices coming before faces; changing the record counts here moves the records it
// damages.
PlyFile every_type_file() {
    std::uint64_t next = 1;
    PlyFile file;
    file.elements.push_back(make_element("vertex",
                                         {{"char", "a"},
                                          {"uchar", "b"},
                                          {"int8", "c"},
                                          {"uint8", "d"},
                                          {"short", "e"},
                                          {"ushort", "f"},
                                          {"int16", "g"},
                                          {"uint16", "h"},
                                          {"int", "i"},
                                          {"uint", "j"},
                                          {"int32", "k"},
                                          {"uint32", "l"},
                                          {"float", "m"},
                                          {"float32", "n"},
                                          {"double", "o"},
                                          {"float64", "p"}},
                                         300, {}, next));
    // The twelve count types are the integer spellings, each used once, and the item types differ
    // from the count types in width or kind, so a mix-up of the two would shift the bytes after
    // it.
    file.elements.push_back(make_element("face",
                                         {{"int", "vertex_indices", "uchar"},
                                          {"double", "weights", "char"},
                                          {"float", "q", "ushort"},
                                          {"uint8", "r", "short"},
                                          {"int16", "s", "uint"},
                                          {"uint32", "t", "int"},
                                          {"float64", "u", "int8"},
                                          {"char", "v", "uint8"},
                                          {"short", "w", "int16"},
                                          {"int8", "x", "uint16"},
                                          {"uint16", "y", "int32"},
                                          {"float32", "z", "uint32"}},
                                         40, {3, 0, 1, 7, 2}, next));
    // This has to come before any encoding, since the round trips compare bytes and a NaN's
    // payload would not come back from text.
    plain_nans(file);
    return file;
}

// Each input goes from binary to text, back to its own byte order, and once more from text through
// binary to text. The comparisons are of whole files, headers included, so a change that only
// alters spelling or spacing shows up in the last one.
TEST(TextConversion, BinaryToTextAndBackGivesTheSameBytes) {
    struct Case {
        const char* name;
        Bytes binary;
    };
    PlyFile fixed_shape;
    std::uint64_t next = 1;
    // Four floats and three uchars make records of 19 bytes, so the floats do not stay on 4-byte
    // boundaries from one record to the next.
    fixed_shape.elements.push_back(make_element("vertex",
                                                {{"float", "x"},
                                                 {"float", "y"},
                                                 {"float", "z"},
                                                 {"float", "confidence"},
                                                 {"uchar", "red"},
                                                 {"uchar", "green"},
                                                 {"uchar", "blue"}},
                                                50, {}, next));
    fixed_shape.elements.push_back(
        make_element("face", {{"int", "vertex_indices", "uchar"}}, 30, {3, 4, 5, 6}, next));
    plain_nans(fixed_shape);
    const PlyFile every_type = every_type_file();
    for (const ByteOrder order : {ByteOrder::big, ByteOrder::little}) {
        const Encoding binary =
            order == ByteOrder::big ? Encoding::binary_big_endian : Encoding::binary_little_endian;
        // The two cases are encoded again for each byte order. The list of temporaries lives until
        // this loop ends, so the reference `c` stays valid in the body.
        for (const Case& c :
             {Case{"the fixed records' layout", encode_declared(fixed_shape, order)},
              Case{"every type and count type", encode_declared(every_type, order)}}) {
            SCOPED_TRACE(std::string(c.name) + (order == ByteOrder::big ? ", big" : ", little"));
            const Streamed text = stream(c.binary, Encoding::ascii);
            // An ASSERT, as the rest of the loop feeds this output back in and would only report
            // follow-on failures.
            ASSERT_EQ(text.report.result, StreamResult::converted);
            const std::string as_text(text.output.begin(), text.output.end());
            EXPECT_NE(as_text.find("format ascii 1.0\n"), std::string::npos);
            // Read in small pieces, so values and line ends cross buffer refills.
            const Streamed back = stream(text.output, binary, 5);
            // The message is evaluated only when the comparison fails, so at(0) is not reached on
            // a successful run, where there need be no refusal to show.
            ASSERT_EQ(back.report.result, StreamResult::converted) << back.report.refusal.at(0);
            EXPECT_EQ(back.output, c.binary);
            // And text to binary to text gives the text.
            EXPECT_EQ(stream(stream(text.output, std::nullopt).output, Encoding::ascii).output,
                      text.output);
        }
    }
}

TEST(TextConversion, TextWrittenByHandBecomesTheDeclaredBinary) {
    // The second record has a tab and spaces before, between and after its values, and signs on
    // zero and on 7. 1e-50 is smaller than the smallest float above zero and must become 0, not a
    // refusal, unlike 1e39, which is too large. 255, -32768 and 32767 are the limits of their
    // types.
    const std::string text =
        "ply\n"
        "format ascii 1.0\n"
        "comment kept as it is\n"
        "element vertex 3\n"
        "property float x\n"
        "property uchar red\n"
        "property short s\n"
        "element face 2\n"
        "property list uchar int vertex_indices\n"
        "end_header\n"
        "1.5 255 -32768\n"
        "\t -0\t0   +7  \n"
        "1e-50 +0 32767\n"
        "3 0 1 2\n"
        "0";  // a last line without its line end
    const Streamed binary = stream_text(text);
    ASSERT_EQ(binary.report.result, StreamResult::converted);
    // The request named no encoding, so the report has to tell which one was chosen.
    EXPECT_EQ(binary.report.to, Encoding::binary_little_endian);
    const std::string header =
        "ply\nformat binary_little_endian 1.0\ncomment kept as it is\nelement vertex 3\n"
        "property float x\nproperty uchar red\nproperty short s\nelement face 2\n"
        "property list uchar int vertex_indices\nend_header\n";
    Bytes expected = bytes_of(header);
    // Each vertex takes 4 + 1 + 2 bytes, low byte first: 1.5 is 0x3fc00000, written 00 00 c0 3f,
    // and -32768 is 0x8000, written 00 80. The sign of -0 survives as the 0x80 in the float's last
    // byte. The faces take 1 + 3 * 4 bytes and then a single 0 for the empty list.
    for (const std::uint8_t byte :
         {0x00, 0x00, 0xc0, 0x3f, 0xff, 0x00, 0x80,                        // 1.5 255 -32768
          0x00, 0x00, 0x00, 0x80, 0x00, 0x07, 0x00,                        // -0 0 7
          0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x7f,                        // 0 0 32767
          0x03, 0,    0,    0,    0,    1,    0,    0, 0, 2, 0, 0, 0, 0})  // faces
    {
        expected.push_back(byte);
    }
    EXPECT_EQ(binary.output, expected);
    // The final "0" has no line end, yet it belongs to the last record and must not be counted as
    // a tail.
    EXPECT_EQ(binary.report.tail_bytes, 0u);
}

TEST(TextConversion, EveryFaultOfATextBodyIsRefusedWithWhereItIs) {
    const std::string header =
        "ply\nformat ascii 1.0\nelement vertex 2\nproperty int i\nproperty uchar c\n"
        "property float f\nelement face 1\nproperty list uchar uint v\nend_header\n";
    // The header is 9 lines: the body starts on line 10.
    struct Case {
        const char* name;
        std::string body;
        std::string says;
    };
    // Some cases expect the full position and others only the end of the message. In a list, "item
    // 2" counts from 0, so "3 7 8" lacks its third item. The long real is 38 digits, ".0" and
    // "e40", 43 characters in all, cut after 40. A 1 with 39 zeros is exactly 40 characters and is
    // quoted without a cut; it equals 1e39, past a float's range of about 3.4e38. Past 256
    // characters the exact length is no longer given.
    const Case cases[] = {
        {"a real for an int", "1.5 0 0\n",
         "line 10, element vertex, record 0, property i: \"1.5\" is not an integer (int)"},
        {"letters", "1 0 0\n2 abc 0\n",
         "line 11, element vertex, record 1, property c: \"abc\" is not an integer (uchar)"},
        {"256 for a uchar", "1 256 0\n",
         "property c: \"256\" is out of range for uchar (0 to 255)"},
        {"-1 for a uint", "1 2 3\n4 5 6\n1 -1\n",
         "line 12, element face, record 0, property v, item 0: \"-1\" is out of range for uint"},
        {"1e39 for a float", "1 2 1e39\n", "property f: \"1e39\" is out of range for float"},
        {"fewer values", "1 2\n",
         "line 10, element vertex, record 0, property f: the line ends before this value"},
        {"more values", "1 2 3 4\n",
         "line 10, element vertex, record 0: the line holds more values than the record (\"4\" "
         "more)"},
        {"a list's items short", "1 2 3\n4 5 6\n3 7 8\n",
         "line 12, element face, record 0, property v, item 2: the line ends before this value"},
        {"a count past its type", "1 2 3\n4 5 6\n256 1\n",
         "property v: \"256\" is out of range for uchar"},
        {"a blank line between records", "1 2 3\n\n4 5 6\n3 0 1 1\n",
         "line 11, element vertex, record 1: a blank line where the record was due"},
        {"a value longer than any", "1 2 " + std::string(300, '1') + "\n",
         "is longer than any value"},
        // A value longer than the 40 characters quoted shows the cut and its length.
        {"a long value out of range", "1 2 12345678901234567890123456789012345678.0e40\n",
         "property f: \"12345678901234567890123456789012345678.0\"... (43 characters) is out of "
         "range for float"},
        {"a long word for an integer", "1 " + std::string(50, 'a') + " 0\n",
         "property c: \"" + std::string(40, 'a') +
             "\"... (50 characters) is not an integer (uchar)"},
        {"a long extra value", "1 2 3 " + std::string(45, '7') + "\n",
         "the line holds more values than the record (\"" + std::string(40, '7') +
             "\"... (45 characters) more)"},
        {"an extra value longer than any", "1 2 3 " + std::string(300, '7') + "\n",
         "the line holds more values than the record (\"" + std::string(40, '7') +
             "\"... (more than 256 characters) more)"},
        {"forty characters are quoted whole", "1 2 1" + std::string(39, '0') + "\n",
         "property f: \"1" + std::string(39, '0') + "\" is out of range for float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No target is named; the good header in front makes sure that the body is what gets
        // refused.
        const Streamed result = stream_text(header + c.body);
        EXPECT_EQ(result.report.result, StreamResult::refused);
        // Checked with ASSERT because the next line indexes the first entry, which an empty list
        // does not have.
        ASSERT_EQ(result.report.refusal.size(), 1u);
        EXPECT_NE(result.report.refusal[0].find(c.says), std::string::npos)
            << result.report.refusal[0];
    }
}

// The longest value read is 256 characters: one of exactly 256 converts,
// one of 257 is refused, for a real and an integer alike.
TEST(TextConversion, AValueOf256CharactersIsReadAndOneOf257Refused) {
    const std::string header =
        "ply\nformat ascii 1.0\nelement vertex 1\nproperty float f\nproperty uchar c\n"
        "end_header\n";
    const std::string out_header =
        "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float f\n"
        "property uchar c\nend_header\n";
    struct Case {
        const char* name;
        std::string line;
        std::optional<Bytes> converted;  // none: refused
    };
    // Two characters and 254 zeros give 256, and the value is still exactly 1.
    const std::string real_256 = "1." + std::string(254, '0');
    // 255 zeros and a 7 give 256 characters with the value 7, so the range of uchar cannot be what
    // decides; only the length can.
    const std::string integer_256 = std::string(255, '0') + "7";
    // The refused cases add one more zero, which leaves the value unchanged. The expected bytes
    // are 1.0f, 0x3f800000 with its low byte first, and then the uchar 7.
    const Case cases[] = {
        {"a real of 256", real_256 + " 7\n", Bytes{0x00, 0x00, 0x80, 0x3f, 7}},
        {"a real of 257", real_256 + "0 7\n", std::nullopt},
        {"an integer of 256", "1 " + integer_256 + "\n", Bytes{0x00, 0x00, 0x80, 0x3f, 7}},
        {"an integer of 257", "1 0" + integer_256 + "\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Streamed result = stream_text(header + c.line);
        if (c.converted) {
            ASSERT_EQ(result.report.result, StreamResult::converted);
            EXPECT_EQ(result.output, concat_bytes(bytes_of(out_header), *c.converted));
            continue;
        }
        EXPECT_EQ(result.report.result, StreamResult::refused);
        ASSERT_EQ(result.report.refusal.size(), 1u);
        // The reason is checked as well, so a refusal for range or for a malformed number would
        // not pass as one for length.
        EXPECT_NE(result.report.refusal[0].find("is longer than any value"), std::string::npos)
            << result.report.refusal[0];
    }
}

TEST(TextConversion, TextEndingEarlyGivesTheRecordsItHoldsWhole) {
    const std::string header =
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty int i\nproperty int j\nend_header\n";
    // The header still declares 3 vertices although only 2 records follow: the count is carried
    // over as written, and the shortfall is told by input_ended_early alone.
    const Bytes two_records = concat_bytes(
        bytes_of(
            "ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty int i\nproperty int "
            "j\nend_header\n"),
        Bytes{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4});
    // A record counts as whole once its values are there, with or without a line end, so "3 4" is
    // kept. The lone "5" is dropped, because the input stops inside its line; the same short line
    // with a line end would be refused as a fault. Blank lines at the end do not stand for a
    // missing record.
    for (const std::string body : {"1 2\n3 4\n", "1 2\n3 4", "1 2\n3 4\n5", "1 2\n3 4\n\n\n \n"}) {
        SCOPED_TRACE(body);
        const Streamed result = stream_text(header + body, Encoding::binary_big_endian);
        EXPECT_EQ(result.report.result, StreamResult::converted);
        EXPECT_TRUE(result.report.input_ended_early);
        EXPECT_EQ(result.output, two_records);
    }
}

TEST(TextConversion, LineEndsOfEveryKindInEveryDirection) {
    struct Case {
        const char* name;
        std::string header;  // with "ENCODING" for the format word
        // Held apart from the header's text because a header can mix line ends, and the records
        // follow the one after end_header.
        std::string records_end;
    };
    const std::string lines[] = {"ply", "format ENCODING 1.0", "element point 2",
                                 "property short v", "end_header"};
    // Every line gets `end` except end_header, which gets `last_end`. That is how the mixed case
    // gets LF through the header and CR LF after its last line.
    const auto joined = [&](const std::string& end, const std::string& last_end) {
        std::string text;
        for (const std::string& line : lines) {
            text += line + (line == "end_header" ? last_end : end);
        }
        return text;
    };
    const Case cases[] = {
        {"LF", joined("\n", "\n"), "\n"},
        {"CR LF", joined("\r\n", "\r\n"), "\r\n"},
        {"a lone CR", joined("\r", "\r"), "\r"},
        {"LF, end_header in CR LF", joined("\n", "\r\n"), "\r\n"},
    };
    // Takes its text by value, so each case's header can be filled in again for another encoding.
    // The 8 is the length of "ENCODING"; a header without that word would make replace throw.
    const auto with = [](std::string text, const std::string& encoding) {
        return text.replace(text.find("ENCODING"), 8, encoding);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two shorts are 0x0102, which is 258, and 0xfffe, which is -2, high byte first. They
        // are the numbers written as text below.
        const Bytes big = concat_bytes(bytes_of(with(c.header, "binary_big_endian")),
                                       Bytes{0x01, 0x02, 0xff, 0xfe});
        const std::string text =
            with(c.header, "ascii") + "258" + c.records_end + "-2" + c.records_end;
        // Binary to text: records end as end_header does.
        const Streamed to_text = stream(big, Encoding::ascii);
        EXPECT_EQ(std::string(to_text.output.begin(), to_text.output.end()), text);
        // Text to binary, and binary to binary: the header's line ends kept.
        EXPECT_EQ(stream_text(text, Encoding::binary_big_endian).output, big);
        // Two runs without a named target have to bring the big-endian file back, whatever line
        // ends its header uses.
        EXPECT_EQ(stream(stream(big, std::nullopt).output, std::nullopt).output, big);
        // A tail that begins with a line end comes back whole, whatever
        // ended the last record's line.
        for (const std::string tail : {"\nX", "\rX", "\r\nX"}) {
            SCOPED_TRACE("tail " + tail);
            // The hard mix is a record line ended by a lone CR and a tail that starts with LF:
            // side by side they read as a single CR LF, and the tail's first byte could be taken
            // for part of the line end.
            const Bytes tailed = concat_bytes(big, bytes_of(tail));
            const Streamed there = stream(tailed, Encoding::ascii);
            EXPECT_EQ(stream(there.output, Encoding::binary_big_endian).output, tailed);
        }
    }
}

TEST(TextConversion, WhatFollowsTheLastRecordIsKeptUnlessBlank) {
    const std::string header =
        "ply\nformat ascii 1.0\nelement vertex 1\nproperty uchar c\nend_header\n";
    const Bytes binary_header = bytes_of(
        "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty uchar c\n"
        "end_header\n");
    struct Case {
        const char* name;
        std::string after;
        // The count starts right after the record's own line end: the blank line's LF, the 14
        // characters of "something else" and the last LF make 16.
        std::uint64_t tail;
    };
    // Spaces, tabs and line ends alone are dropped and count as no tail. Once other text follows,
    // the blank line before it is kept too.
    for (const Case& c : {Case{"nothing", "", 0}, Case{"blank lines", "\n \r\n\t\n", 0},
                          Case{"text", "\nsomething else\n", 16}}) {
        SCOPED_TRACE(c.name);
        const Streamed result = stream_text(header + "7\n" + c.after);
        EXPECT_EQ(result.report.result, StreamResult::converted);
        EXPECT_EQ(result.report.tail_bytes, c.tail);
        Bytes expected = binary_header;
        expected.push_back(7);
        // A blank remainder has a tail of 0 and adds nothing, so the expected file ends with the
        // record's single byte.
        if (c.tail > 0) {
            expected = concat_bytes(expected, bytes_of(c.after));
        }
        EXPECT_EQ(result.output, expected);
    }
    // A binary tail goes after the text records, and comes back.
    const Bytes binary = concat_bytes(binary_header, Bytes{7, 0xde, 0xad});
    const Streamed text = stream(binary, Encoding::ascii);
    // The two bytes after the record are reported as a tail on the way to text, and the next check
    // needs them back without an added or lost line end.
    EXPECT_EQ(text.report.tail_bytes, 2u);
    EXPECT_EQ(stream(text.output, Encoding::binary_little_endian).output, binary);
}

TEST(TextConversion, ANegativeCountOfASignedTypeMeansNoItems) {
    const std::string text =
        "ply\nformat ascii 1.0\nelement face 2\nproperty list char int v\nend_header\n"
        "-3\n1 5\n";
    const Streamed binary = stream_text(text, Encoding::binary_big_endian);
    EXPECT_EQ(binary.report.result, StreamResult::converted);
    EXPECT_TRUE(binary.report.negative_list_count);
    // The count stays as written instead of becoming 0: -3 as a signed byte is 0xfd, with no items
    // after it. The second record is the count 1 and a big-endian int 5.
    const Bytes records = {0xfd, 0x01, 0, 0, 0, 5};
    EXPECT_EQ(Bytes(binary.output.end() - 6, binary.output.end()), records);
    // Because the count was kept, the way back writes "-3" again; a count turned into 0 would fail
    // here.
    EXPECT_EQ(stream(binary.output, Encoding::ascii).output, bytes_of(text));
}

// For each input, a run without helpers sets the expected outcome, and runs with helpers must
// match it in output and in report. The damaged inputs matter most: a helper may work on a later
// batch before an earlier one is done, yet the fault reported and the bytes written must be those
// of reading in order.
TEST(TextConversion, HelperThreadsGiveTheOneThreadResult) {
    const Bytes binary = encode_declared(every_type_file(), ByteOrder::little);
    const Bytes text = stream(binary, Encoding::ascii).output;
    const std::string whole(text.begin(), text.end());
    // 11 is the length of "end_header\n", so `body` is the offset of the first record's line.
    const std::size_t body = whole.find("end_header\n") + 11;
    // The line of record n of the body.
    const auto line_start = [&](std::size_t n) {
        // Steps over n line ends from the start of the body, so n = 0 gives the first record. It
        // must stay below the 340 lines of the body: a failed find gives npos, and npos + 1 wraps
        // to 0, the start of the header.
        std::size_t at = body;
        for (std::size_t i = 0; i < n; ++i) {
            at = whole.find('\n', at) + 1;
        }
        return at;
    };
    struct Case {
        const char* name;
        Bytes input;
        std::optional<Encoding> to;
    };
    std::string faulty = whole;
    faulty.insert(line_start(250), "1 ");
    std::string blank = whole;
    // The added line end stands before vertex 200, in the middle of the element, where a blank
    // line is a fault.
    blank.insert(line_start(200), 1, '\n');
    const Case cases[] = {
        {"binary to text", binary, Encoding::ascii},
        {"text to binary", text, Encoding::binary_big_endian},
        {"a value too many in a late record", bytes_of(faulty), std::nullopt},
        {"a blank line among the records", bytes_of(blank), std::nullopt},
        {"text cut inside a record", bytes_of(whole.substr(0, line_start(300) + 5)), std::nullopt},
        {"binary cut inside a record", Bytes(binary.begin(), binary.end() - 7), Encoding::ascii},
        {"a tail after the records", concat_bytes(text, bytes_of("tail\n")), std::nullopt},
    };
    for (const Case& c : cases) {
        stream::StreamRequest one;
        one.to = c.to;
        // No helpers: this is the run that the others are measured against.
        one.helpers = 0;
        one.buffer_bytes = 4096;
        one.text_buffer_bytes = 4096;  // batches of 512 bytes
        MemoryInput in_one(c.input);
        MemoryOutput out_one;
        const auto alone = stream::StreamConversion(in_one, out_one, one).run();
        // More batches in flight than the text buffer holds at once, with
        // many helpers; the input read into the buffer, or seen in place
        // with the batches viewing it there.
        for (const bool mapped : {false, true}) {
            for (const std::size_t helpers : {1, 2, 3, 8, 14}) {
                SCOPED_TRACE(std::string(c.name) + ", helpers " + std::to_string(helpers) +
                             (mapped ? ", in place" : ""));
                // Copied from the run above, so the buffer sizes and target are the same and only
                // the number of helpers differs.
                stream::StreamRequest shared = one;
                shared.helpers = helpers;
                MemoryInput::Options options;
                options.mapped = mapped;
                // Each run gets its own input and output, as the streams are used up by a
                // conversion.
                MemoryInput in_shared(c.input, options);
                MemoryOutput out_shared;
                const auto helped = stream::StreamConversion(in_shared, out_shared, shared).run();
                // Compared for refused inputs too, so whatever was written before the fault must
                // also be the same.
                EXPECT_EQ(out_shared.bytes(), out_one.bytes());
                EXPECT_EQ(helped.result, alone.result);
                // The refusal's text carries the line and record, so this also checks that
                // positions are counted right across batches.
                EXPECT_EQ(helped.refusal, alone.refusal);
                EXPECT_EQ(helped.input_ended_early, alone.input_ended_early);
                EXPECT_EQ(helped.negative_list_count, alone.negative_list_count);
                EXPECT_EQ(helped.tail_bytes, alone.tail_bytes);
            }
        }
    }
}

TEST(TextConversion, AHeaderWithoutPropertiesHasNoTypesToWriteTextWith) {
    // Neither element declares a property, so nothing tells how to split the 19 bytes after the
    // header into values.
    const Streamed result = stream_text(
        "ply\nformat binary_big_endian 1.0\ncomment x\nelement vertex 1\n"
        "element face 0\nend_header\n0123456789012345678",
        Encoding::ascii);
    EXPECT_EQ(result.report.result, StreamResult::refused);
    // The refusal has to come before anything is written, the header included.
    EXPECT_EQ(result.output, Bytes{});
}

}  // namespace
}  // namespace plyswap::testing
