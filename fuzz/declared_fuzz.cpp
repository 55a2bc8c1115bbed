// Conversions of layouts a header declares: the fuzzer's bytes choose the
// header's element and property lines (names, counts of every kind, scalar
// and list types, malformed lines) and then give the body, in either byte
// order. Byte by byte and blocks of 7, 64 and 4096 bytes give the same run;
// the rows, the output and where the pass stops are those of the models
// (support/conversion_checks.h); a property line an element cannot read is
// always refused and writes nothing.
//
// The choice stream (fuzz/make_seeds.py writes seeds in it): one flags byte
// (bit 0: big-endian body; bit 1: two blanks between the words of element
// lines; bit 2: blanks around every line from line 3 on), then up to 48
// line choices, each one byte whose value modulo 8 says:
//   0  end_header; every byte after it is the body
//   1  element NAME COUNT: a name byte, then a count byte (count_texts;
//      30: the next byte as a decimal number, 31: the next two, big-endian)
//   2  a scalar property: one byte, type_words[b % 20], repeated b / 20 + 1 times
//   3  property list COUNT ITEM NAME: a byte for each type (type_words, % 20)
//   4  a malformed property line: malformed_lines[b % 8]
//   5  element NAME, without a count: a name byte
//   6  a comment line
//   7  a line of raw bytes: a length byte (% 40), then that many bytes
//      (line feeds made blanks)
// The input running out ends the header (every choice then reads 0).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ply/messages.h"
#include "support/check.h"
#include "support/conversion_checks.h"
#include "support/conversion_model.h"
#include "support/engine_run.h"
#include "support/fuzz_input.h"
#include "values/numbers.h"

using namespace plyswap::fuzz;

namespace {

constexpr std::array<std::string_view, 8> element_names{"vertex",      "face",  "edge", "material",
                                                        "vertex_data", "faces", "v",    "camera"};

// Counts of every kind: whole, negative, fractional (which rounding they
// meet depends on the element's name), prefix forms (one with too many
// digits), texts the number reading stops in, and counts around 2^24, 2^53
// and beyond; one word each, blank-separated.
constexpr std::string_view count_texts =
    "0 1 2 3 -1 -2.5 0.5 1.5 2.5 3.7 1e1 &H3 &O10 16777217 9007199254740992 9007199254740993 "
    "1e300 1e5000 -1e20 4x x +3 1d2 16777215.5 &HFFFFFFFFFFFFFFFF &H1FFFFFFFFFFFFFFFFF 0.4 -0 "
    "1000000 4294967296";
constexpr std::size_t count_choices = 30;
static_assert(std::count(count_texts.begin(), count_texts.end(), ' ') + 1 == count_choices);

// The sixteen type words, then four that name no type.
constexpr std::array<std::string_view, 20> type_words{
    "char",   "uchar",   "int8",  "uint8",   "short",  "ushort", "int16",
    "uint16", "int",     "uint",  "int32",   "uint32", "float",  "float32",
    "double", "float64", "int64", "float16", "Float",  "string"};
constexpr std::size_t first_non_integer_type = 12;
constexpr std::size_t first_unknown_type = 16;

constexpr std::array<std::string_view, 8> malformed_lines{"property",
                                                          "property float",
                                                          "property list uchar int",
                                                          "property list float int bad",
                                                          "property list int64 int bad",
                                                          "property list uchar string bad",
                                                          "property strange bad",
                                                          "property list"};

constexpr std::size_t most_lines = 48;

struct Generated {
    std::vector<std::uint8_t> input;
    // A property line inside an element that names no type the records can
    // be read by: the declared path must refuse it.
    bool unreadable_property = false;
    // A raw line may end the header early; then nothing is claimed.
    bool header_as_built = true;
};

class HeaderBuilder {
public:
    explicit HeaderBuilder(std::uint8_t flags)
        : blank_(flags & 2 ? "  " : " "), padded_((flags & 4) != 0) {
        text_ = "ply\n";
        text_ += flags & 1 ? "format binary_big_endian 1.0\n" : "format binary_little_endian 1.0\n";
    }

    void line(std::string_view line) {
        if (padded_) {
            text_ += "  ";
        }
        text_ += line;
        text_ += padded_ ? " \n" : "\n";
    }

    void element(std::string_view name, std::string_view count) {
        std::string text = "element";
        text += blank_;
        text += name;
        if (!count.empty()) {
            text += blank_;
            text += count;
        }
        line(text);
        in_element_ = true;
    }

    void property(std::string_view words, bool readable) {
        line("property " + std::string(words) + " p" + std::to_string(++properties_));
        unreadable_property_ = unreadable_property_ || (in_element_ && !readable);
    }

    void malformed_property(std::string_view text) {
        line(text);
        unreadable_property_ = unreadable_property_ || in_element_;
    }

    std::string& text() { return text_; }
    bool unreadable_property() const { return unreadable_property_; }

private:
    std::string text_;
    std::string_view blank_;
    bool padded_;
    bool in_element_ = false;
    int properties_ = 0;
    bool unreadable_property_ = false;
};

std::string count_text(FuzzInput& in) {
    const std::uint8_t choice = in.byte() % 32;
    if (choice < count_choices) {
        std::size_t at = 0;
        for (std::uint8_t skip = choice; skip > 0; --skip) {
            at = count_texts.find(' ', at) + 1;
        }
        return std::string(count_texts.substr(at, count_texts.find(' ', at) - at));
    }
    unsigned value = in.byte();
    if (choice == 31) {
        value = value * 256 + in.byte();
    }
    return std::to_string(value);
}

Generated generate(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    Generated made;
    HeaderBuilder header(in.byte());
    for (std::size_t line = 0; line < most_lines; ++line) {
        const std::uint8_t choice = in.byte() % 8;
        if (choice == 0) {
            break;
        }
        switch (choice) {
            case 1: {
                const std::string_view name = element_names[in.byte() % element_names.size()];
                header.element(name, count_text(in));
                break;
            }
            case 2: {
                const std::uint8_t b = in.byte();
                const std::size_t type = b % type_words.size();
                for (int k = 0; k <= b / 20; ++k) {
                    header.property(type_words[type], type < first_unknown_type);
                }
                break;
            }
            case 3: {
                const std::size_t count = in.byte() % type_words.size();
                const std::size_t item = in.byte() % type_words.size();
                header.property(
                    "list " + std::string(type_words[count]) + " " + std::string(type_words[item]),
                    count < first_non_integer_type && item < first_unknown_type);
                break;
            }
            case 4:
                header.malformed_property(malformed_lines[in.byte() % malformed_lines.size()]);
                break;
            case 5:
                header.element(element_names[in.byte() % element_names.size()], "");
                break;
            case 6:
                header.line("comment made while fuzzing");
                break;
            default: {
                std::string raw;
                for (std::size_t n = in.byte() % 40; n > 0; --n) {
                    const char byte = static_cast<char>(in.byte());
                    raw.push_back(byte == '\n' ? ' ' : byte);
                }
                const std::size_t first = raw.find_first_not_of(' ');
                const std::size_t last = raw.find_last_not_of(' ');
                if (first != std::string::npos &&
                    raw.substr(first, last + 1 - first) == "end_header") {
                    made.header_as_built = false;
                }
                header.line(raw);
                break;
            }
        }
    }
    header.line("end_header");
    made.unreadable_property = header.unreadable_property();
    const std::string& text = header.text();
    made.input.assign(text.begin(), text.end());
    const std::uint8_t* body = data + (size - in.remaining());
    made.input.insert(made.input.end(), body, data + size);
    return made;
}

// Zero-filled fixed records past this many bytes are skipped (a header that
// happens to declare exactly the fixed records takes that path).
constexpr double zero_fill_budget = 32768;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plyswap::values::set_floating_point_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Generated made = generate(data, size);
    const std::span<const std::uint8_t> input(made.input);
    const ConversionPlan plan = plan_conversion(input);
    if (zero_fill_bytes(plan) > zero_fill_budget) {
        return -1;
    }

    const EngineOutcome bytewise = run_engine(input, RunExtent::whole_conversion, {false, 64});
    for (const std::size_t block : {7, 64, 4096}) {
        const EngineOutcome blocks = run_engine(input, RunExtent::whole_conversion, {true, block});
        FUZZ_CHECK(blocks == bytewise, "blocks of 7, 64 and 4096 bytes give the byte-by-byte run");
    }
    check_conversion(input, plan, bytewise);

    if (made.unreadable_property && made.header_as_built) {
        namespace messages = plyswap::ply::messages;
        const bool refused =
            bytewise.rows.size() >= 2 &&
            bytewise.rows[bytewise.rows.size() - 2] == messages::property_not_supported &&
            bytewise.rows.back() == messages::cannot_process_file;
        FUZZ_CHECK(refused && bytewise.output.empty(),
                   "a property line an element cannot read refuses the file, writing nothing");
    }
    return 0;
}
