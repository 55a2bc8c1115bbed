/*
 * Turns the command line into a ConvertCommand, or into an exit status when there is nothing to
 * run: help, the version, or wrong usage already reported on standard error. The option library
 * first fills locals and fields of the result. The selector lists are then split, the OLD=NEW and
 * SELECTOR=TYPE pairs cut, and last the combination of options and the number of names are
 * checked, which settles the form. That order matters, since the combination checks look at the
 * lists already filled. No file is opened here, so a refusal at this stage leaves nothing behind.
 */
#include "app/convert_options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <sstream>

#include "cli/exit_status.h"
#include "cli/shown_name.h"

namespace plyswap::app {

namespace {

constexpr const char* program = "plyswap-convert";

// Help with each form of the command once, at the top, where manual page
// generators look for them.
class HelpLayout final : public CLI::Formatter {
public:
    // Both arguments are ignored and the text is fixed, so a new form of the command has to be
    // added here by hand.
    std::string make_usage(const CLI::App*, std::string) const override {
        return "Usage: plyswap-convert [OPTIONS] INPUT OUTPUT\n"
               "  or:  plyswap-convert [OPTIONS] --in-place FILE...\n"
               "  or:  plyswap-convert [OPTIONS] --merge INPUT... OUTPUT\n"
               "  or:  plyswap-convert [OPTIONS] --repair INPUT OUTPUT\n"
               "  or:  plyswap-convert --check [--json] [--strict] FILE...\n"
               "  or:  plyswap-convert --stats [--check] [--json] [--strict] FILE...\n";
    }
    // The option list comes from what read_command_line registered, through make_groups; the other
    // parts are the fixed texts of this file. The name goes no further than make_usage, which
    // ignores it.
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        std::ostringstream out;
        // The operands are named in the usage and the description, not
        // listed as the option library's one positional.
        out << make_usage(app, name) << "\n"
            << app->get_description() << "\n"
            << make_groups(app, mode) << "\n"
            << make_footer(app);
        return out.str();
    }
};

// make_help streams this text as it stands, so its lines are broken by hand to fit a terminal.
constexpr const char* description =
    "Converts PLY files between their three encodings: ASCII, binary\n"
    "big-endian and binary little-endian, and reshapes them: properties and\n"
    "elements kept, dropped, renamed or given another type, and files merged.\n"
    "Without --to, a binary file gets the other byte order and an ASCII file\n"
    "becomes binary little-endian; with a reshaping option and no --to, the\n"
    "output keeps the input's encoding. The header is kept byte for byte but\n"
    "for what changes; bytes after the last record are kept as they are. A\n"
    "file that cannot be converted is refused and nothing is written; the\n"
    "output is written whole or not at all. INPUT or OUTPUT '-' is standard\n"
    "input or output. --check reads each FILE and reports what it holds and\n"
    "every problem found, and the cause behind them where it is a known one,\n"
    "changing nothing; --repair writes the file with those causes mended.\n"
    "--stats gives each element's and property's figures and the kind of\n"
    "file, from the check's single read.";

// Of the rules told here, read_command_line checks the '=' of a pair and empty parts. Whether a
// selector matches anything or a type word exists is not looked at in this file.
constexpr const char* footer =
    "Reshaping: a selector is ELEMENT or ELEMENT.PROPERTY, each part a glob\n"
    "(* ? [...]); give several with commas or by repeating the option. One\n"
    "that matches nothing is an error. An element left without properties is\n"
    "dropped. Drop and keep apply first, then renames, then casts, which name\n"
    "properties by their input names. A cast's left side may be a type word:\n"
    "every property of that type, a list by its items. Types: char uchar\n"
    "short ushort int uint float double, or int8 uint8 int16 uint16 int32\n"
    "uint32 float32 float64. A value the new type cannot hold refuses the\n"
    "file, with its place. With --keep, --drop, --rename, --cast,\n"
    "--plain-header, --float-text or --repair and no --to, the output keeps\n"
    "the input's encoding; --float-text shapes text output only.\n"
    "\n"
    "Examples:\n"
    "  plyswap-convert --to little scan.ply scan-le.ply\n"
    "      Binary little-endian; --to big and --to ascii likewise.\n"
    "  plyswap-convert -q --in-place scans/*.ply\n"
    "      Each file converted where it lies (binary to the other byte order).\n"
    "  plyswap-convert --drop 'vertex.f_rest_*,vertex.n?' splat.ply small.ply\n"
    "      A Gaussian splat without its 45 f_rest_ terms and its normals.\n"
    "  plyswap-convert --keep 'vertex.[xyz],face' mesh.ply bare.ply\n"
    "      Only the coordinates and the faces.\n"
    "  plyswap-convert --drop vertex.confidence,vertex.intensity scan.ply out.ply\n"
    "      A scan without its confidence and intensity.\n"
    "  plyswap-convert --cast double=float scan.ply scan-float.ply\n"
    "      Every double as a float, rounded to nearest; the summary counts the\n"
    "      values rounded.\n"
    "  plyswap-convert --rename face.vertex_index=vertex_indices in.ply out.ply\n"
    "      The face list under the name more readers take.\n"
    "  plyswap-convert --cast face.vertex_indices=uchar:int in.ply out.ply\n"
    "      Face lists counted by a uchar, their indices int.\n"
    "  plyswap-convert --plain-header in.ply out.ply\n"
    "      Classic type words, LF line ends, nothing before the format line,\n"
    "      obj_info and unknown lines as comments.\n"
    "  plyswap-convert --to ascii --float-text double splat.ply splat-text.ply\n"
    "      Text that readers of doubles read as the binary file's floats.\n"
    "  plyswap-convert --merge part1.ply part2.ply part3.ply whole.ply\n"
    "      The parts in one file, the faces' vertex indices moved on.\n"
    "  plyswap-convert --check --json --strict scans/*.ply\n"
    "      Each file checked, as JSON lines; NaN or infinite coordinates warned of.\n"
    "  plyswap-convert --repair exported.ply mended.ply\n"
    "      The file with each fault that can be mended mended, each change said.\n"
    "  plyswap-convert --stats --json splat.ply\n"
    "      Each property's range, mean and NaNs, and the kind of file, as JSON.\n"
    "\n"
    "Exit status:\n"
    "  0    converted, or already in the encoding asked for (--check, --stats:\n"
    "       sound; --repair: nothing to mend)\n"
    "  1    refused, and nothing written (--check, --stats: an error found;\n"
    "       --repair: a fault that cannot be mended)\n"
    "  2    wrong usage\n"
    "  3    a file could not be opened, read, written or replaced\n"
    "  4    converted with a warning (--check, --stats: a warning found;\n"
    "       --repair: mended)\n"
    "  130  interrupted (Ctrl+C; also 143 for SIGTERM, 129 for SIGHUP)\n"
    "With several files, the most severe: 3, then 1, then 4, then 0.";

// "OLD=NEW" at its first '=' (a rename), or "SELECTOR=TYPE" at its last (a
// cast, whose type holds none).
std::optional<std::pair<std::string, std::string>> split_at(const std::string& text, bool last) {
    // The two searches differ when there are several '='. A rename "a=b=c" is cut into "a" and
    // "b=c", a cast "a=b=float" into "a=b" and "float".
    const std::size_t at = last ? text.rfind('=') : text.find('=');
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // The '=' goes into neither half. One at the very start or end leaves that half empty, not the
    // result, so callers test the halves themselves.
    return std::make_pair(text.substr(0, at), text.substr(at + 1));
}

}  // namespace

// Prints the message as given, so a caller that quotes text from the command line escapes it
// first. The status is returned for the caller to pass straight on, which ends the reading at the
// first mistake.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program,
                 message.c_str(), program);
    return cli::usage;
}

// Cuts at each comma that is neither inside a [...] set nor after a backslash: "vertex.[x,y],face"
// gives "vertex.[x,y]" and "face". Empty words are kept, so "a,,b" gives three words and an empty
// text gives one; read_command_line refuses them afterwards.
std::vector<std::string> comma_list(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // A flag, not a depth: a second '[' inside a set changes nothing and the first ']' ends it.
    // After a '[' that is never closed, the remaining commas stay in the word.
    bool in_set = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The backslash and the character after it are copied as a pair, so an escaped comma does
        // not cut and an escaped '[' opens no set. The backslash stays in the word for the later
        // reading of the selector. One at the very end has no partner and is copied like any other
        // character.
        if (c == '\\' && i + 1 < text.size()) {
            word.push_back(c);
            word.push_back(text[++i]);
            continue;
        }
        if (c == '[') {
            in_set = true;
        } else if (c == ']') {
            in_set = false;
        } else if (c == ',' && !in_set) {
            words.push_back(word);
            word.clear();
            continue;
        }
        word.push_back(c);
    }
    // The last word has no comma after it to push it. With a trailing comma, as in "a,", this adds
    // an empty word.
    words.push_back(word);
    return words;
}

// Holds a command ready to run or the status to exit with, never both. The forms are tried in a
// fixed order, check or stats, in place, merge, then plain conversion, and each branch returns, so
// later tests may rely on the earlier ones having failed.
std::variant<ConvertCommand, int> read_command_line(int argc, char** argv) {
    CLI::App command{description, program};
    command.formatter(std::make_shared<HelpLayout>());
    command.footer(footer);
    command.set_version_flag("--version", std::string(program) + " " + PLYSWAP_VERSION);
    // The library keeps references to these variables and to the fields of result, and writes
    // through them while parsing, so they have to stay alive and in place until parse returns.
    ConvertCommand result;
    std::string to;
    // These four together decide the form, so they are held apart from result until their
    // combinations have been checked.
    bool in_place = false;
    bool merge = false;
    bool check = false;
    bool stats = false;
    std::vector<std::string> keep;
    std::vector<std::string> drop;
    std::vector<std::string> renames;
    std::vector<std::string> casts;
    // The default counts as the option not given: it leaves float_as_double false.
    std::string float_text = "shortest";
    // Other words are refused during parsing, so the comparisons further down need no branch for
    // an unknown encoding. An empty string afterwards means the option was not given.
    command
        .add_option("--to", to,
                    "Write this encoding\n(one already in it: copied, or left in place)")
        ->check(CLI::IsMember({"ascii", "big", "little"}))
        ->option_text("ascii|big|little");
    command.add_flag("--in-place", in_place,
                     "Convert each FILE in place\n(needs room for one copy beside it)");
    command.add_flag("--merge", merge,
                     "Join the INPUTs, of one layout, into OUTPUT;\n"
                     "face and edge vertex indices moved on");
    // Each --keep takes exactly one argument. Without that limit a vector option would go on
    // taking words, and in "--keep face in.ply out.ply" it would swallow the file names. TakeAll
    // gathers the values when the option is repeated. The other three list options are set up
    // likewise.
    command.add_option("--keep", keep, "Keep only the elements and properties matched")
        ->option_text("SELECTORS")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_option("--drop", drop, "Leave out the elements and properties matched")
        ->option_text("SELECTORS")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_option("--rename", renames, "Give an element or a property a new name")
        ->option_text("OLD=NEW")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command
        .add_option("--cast", casts,
                    "Write the properties matched (or of a type\n"
                    "word) as TYPE; a list's as ITEM or COUNT:ITEM")
        ->option_text("SELECTOR=TYPE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_flag("--plain-header", result.plain_header,
                     "Write the header most readers take: classic\n"
                     "type words, LF, no oddities");
    command
        .add_option("--float-text", float_text,
                    "Text floats: shortest (read back as the same\n"
                    "float) or double (exact as doubles; the text\n"
                    "44% larger for a mesh, 83% for a splat)")
        ->check(CLI::IsMember({"shortest", "double"}))
        ->option_text("shortest|double");
    command.add_flag("--repair", result.repair,
                     "Write the file with each fault that can be\n"
                     "mended mended, each change said");
    command.add_flag("-q,--quiet", result.quiet, "No progress bar and no summary on a terminal");
    command.add_flag("--check", check, "Check each FILE and report; nothing is written");
    command.add_flag("--stats", stats,
                     "Give each FILE's figures: counts, value ranges,\n"
                     "means, NaNs, the kind of file");
    command.add_flag("--json", result.json,
                     "With --check or --stats: one JSON object a\n"
                     "file, one a line");
    command.add_flag("--strict", result.strict,
                     "With --check or --stats: coordinates that are\n"
                     "no numbers are warnings, not notes");
    // Takes every word that belongs to no option, in order; which of them is an input and which
    // the output is settled by the form, below.
    command.add_option("files", result.names, "INPUT OUTPUT, or the FILEs to convert in place");
    // Requests for help and the version arrive as exceptions derived from ParseError, so their
    // handlers have to stand before the general one, which would report them as wrong usage.
    try {
        command.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return command.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return command.exit(version);
    } catch (const CLI::ParseError& error) {
        // The library's message can quote the user's words, hence the escaping. Its own exit code
        // is dropped for the command's usage status.
        return usage_error(cli::escaped(error.what()));
    }
    // Repeated options and commas add up to one flat list: "--keep a,b --keep c" gives a, b, c.
    for (const std::string& option : keep) {
        for (const std::string& word : comma_list(option)) {
            result.reshape.keep.push_back(word);
        }
    }
    for (const std::string& option : drop) {
        for (const std::string& word : comma_list(option)) {
            result.reshape.drop.push_back(word);
        }
    }
    // A pair is not split at commas: each --rename, and each --cast below, holds one pair.
    for (const std::string& option : renames) {
        const auto pair = split_at(option, false);
        if (!pair || pair->first.empty()) {
            return usage_error("--rename '" + cli::escaped(option) + "': give OLD=NEW");
        }
        result.reshape.renames.push_back(*pair);
    }
    for (const std::string& option : casts) {
        // Unlike a rename, both halves are tested here, since neither an empty selector nor an
        // empty type can be carried out.
        const auto pair = split_at(option, true);
        if (!pair || pair->first.empty() || pair->second.empty()) {
            return usage_error("--cast '" + cli::escaped(option) + "': give SELECTOR=TYPE");
        }
        result.reshape.casts.push_back(*pair);
    }
    // Empty words come from a doubled, leading or trailing comma, or from an empty argument; they
    // are refused rather than skipped.
    for (const std::string& selector : result.reshape.keep) {
        if (selector.empty()) {
            return usage_error("--keep: an empty selector");
        }
    }
    for (const std::string& selector : result.reshape.drop) {
        if (selector.empty()) {
            return usage_error("--drop: an empty selector");
        }
    }
    result.float_as_double = float_text == "double";
    // Without --to none of these applies, and result.to stays as ConvertCommand initialises it.
    if (to == "ascii") {
        result.to = ply::Encoding::ascii;
    } else if (to == "big") {
        result.to = ply::Encoding::binary_big_endian;
    } else if (to == "little") {
        result.to = ply::Encoding::binary_little_endian;
    }
    // Computed only now that the lists are filled. Repair is left out and tested by itself, and
    // "--float-text shortest", being the default, does not count as reshaping.
    const bool reshaping = result.reshape.any() || result.plain_header || result.float_as_double;
    std::vector<std::string>& names = result.names;
    if (names.empty()) {
        return usage_error("no file named: give INPUT and OUTPUT, or --in-place FILE...");
    }
    // Either option selects the check form. With both given, the message names --check, stats is
    // set and the verdict line stays; --stats alone turns that line off.
    if (check || stats) {
        if (in_place || merge || !to.empty() || reshaping || result.repair) {
            return usage_error(std::string(check ? "--check" : "--stats") +
                               " changes nothing: it takes no --in-place, --merge, --repair, "
                               "--to or option that reshapes");
        }
        result.form = Form::check;
        result.stats = stats;
        result.verdict_line = check;
        return result;
    }
    // Reached only without --check and --stats, so either flag here has nothing to act on.
    if (result.json || result.strict) {
        return usage_error("--json and --strict go with --check or --stats");
    }
    if (merge && result.repair) {
        return usage_error("--repair mends one file at a time: it takes no --merge");
    }
    if (in_place && merge) {
        return usage_error("--merge writes one OUTPUT: it takes no --in-place");
    }
    if (in_place) {
        // All names are tested before the form is set, so one bad name refuses the whole command
        // before the first file is converted.
        for (const std::string& name : names) {
            if (name == "-") {
                return usage_error("--in-place converts files, not standard input ('-')");
            }
            if (name.empty()) {
                return usage_error("a FILE named is empty: give each file's name");
            }
        }
        result.form = Form::in_place;
        return result;
    }
    if (merge) {
        // An empty list was refused above, so the count here can only be 1, and the message needs
        // no plural.
        if (names.size() < 2) {
            return usage_error("--merge needs INPUT... and OUTPUT (" +
                               std::to_string(names.size()) + " name given)");
        }
        // Stops one short of the end, as the last name is OUTPUT, for which '-' is let through.
        // With three names, the first two are tested.
        for (std::size_t i = 0; i + 1 < names.size(); ++i) {
            if (names[i] == "-") {
                return usage_error(
                    "--merge reads files, each at its elements' places: not "
                    "standard input ('-')");
            }
        }
        for (const std::string& name : names) {
            if (name.empty()) {
                return usage_error("an INPUT or OUTPUT named is empty: give each file's name");
            }
        }
        result.form = Form::merge;
        return result;
    }
    // One name or more than two end here; past this point names[0] and names[1] both exist.
    if (names.size() != 2) {
        return usage_error("needs INPUT and OUTPUT, or --in-place FILE... (" +
                           std::to_string(names.size()) +
                           (names.size() == 1 ? " name given)" : " names given)"));
    }
    if (names[0].empty() || names[1].empty()) {
        // Refused before anything is opened or made.
        return usage_error(std::string(names[0].empty() ? "INPUT" : "OUTPUT") +
                           " is an empty name: give a file's name, or '-'");
    }
    // Only INPUT is tested, since standard input cannot be read a second time; '-' as OUTPUT
    // passes.
    if (result.repair && names[0] == "-") {
        return usage_error(
            "--repair reads INPUT twice, checked then mended: not standard input ('-')");
    }
    // A repair has this form too and is told apart by result.repair.
    result.form = Form::convert;
    return result;
}

}  // namespace plyswap::app
