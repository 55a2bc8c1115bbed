// plyswap-convert's command line read into what it is to do: the form (a
// conversion of INPUT into OUTPUT, each FILE in place, a merge of inputs
// into OUTPUT, or a check of each FILE), the encoding, what the output
// holds of the input and how its header and text are written. Help,
// version and wrong usage are answered here, with the exit status.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ply/header_reader.h"
#include "ply/reshape_plan.h"

namespace plyswap::app {

enum class Form { convert, in_place, merge, check };

struct ConvertCommand {
    Form form = Form::convert;
    std::vector<std::string> names;  // the files, OUTPUT last for a conversion or a merge
    std::optional<ply::Encoding> to;
    bool quiet = false;
    bool json = false;
    bool strict = false;
    // A check's form: the figures of each FILE too (--stats), and whether
    // a sound file gets its line (--check).
    bool stats = false;
    bool verdict_line = true;
    ply::ReshapeRequest reshape;
    bool plain_header = false;
    bool float_as_double = false;
    bool repair = false;  // each mendable fault mended
};

// The command, or the exit status to end with at once (help and version
// printed: 0; wrong usage said: 2).
std::variant<ConvertCommand, int> read_command_line(int argc, char** argv);

// Says a usage error as the command does, and gives its exit status.
int usage_error(const std::string& message);

// Words of an option's value split at its commas, but not at those inside
// a glob's [...] set.
std::vector<std::string> comma_list(const std::string& text);

}  // namespace plyswap::app
