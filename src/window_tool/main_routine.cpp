/*
 * Runs the tool from banner to program end on the calling thread. The two typed names go into one
 * ConversionState, which is then used to open the files and carried through the conversion; the
 * rows of its report are printed last. Along the way the runtime gets a statement check after the
 * printing, asking and trimming steps, with the line that was just finished.
 */
#include "window_tool/main_routine.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "ply/messages.h"
#include "window_tool/conversion_run.h"
#include "window_tool/statement_lines.h"

namespace plyswap::window_tool {

namespace {

constexpr std::array<std::string_view, 8> banner = {
    "Software by Tovenmark tovenmark@example.com",
    "Input files and output files must be 8 characters prefix ",
    "and 3 character suffix (DOS standard). ",
    " Beta software use at your own risk.",
    "",
    " This program will only read BINARY ply files ",
    " it will NOT read ASCII ply files. The output will",
    " be 3 files: one VRML, one Inventor and one STL ",
};
constexpr std::string_view input_prompt = " ENTER BINARY PLY (.PLY) file: ";
constexpr std::string_view output_prompt = " Enter name of ouput 3D file (.PLY) ";
constexpr std::string_view answer_prompt = "? ";

// Reads one name at the prompt; a stop request while typing halts here.
void ask_name(const RoutineParts& parts, values::TextString& name, lines::Line prompt_line,
              lines::Line input_line) {
    parts.console.print_text(answer_prompt);
    parts.runtime.after_statement(prompt_line);
    parts.line_input.input_line(name);
    // Checked as soon as the input returns, so a name typed up to a stop request is not used.
    if (parts.runtime.flags().stop_request.load()) {
        parts.runtime.halt_program_thread();
    }
    parts.runtime.after_statement(input_line);
}

}  // namespace

void main_routine(const RoutineParts& parts) {
    console::Console& console = parts.console;
    runtime::Runtime& runtime = parts.runtime;
    const auto print_line = [&](std::string_view text, lines::Line line) {
        console.print_text(text);
        console.print_newline();
        runtime.after_statement(line);
    };

    // Rows take consecutive line numbers, so the banner's eight rows use first_banner_row and the
    // seven after it.
    lines::Line banner_line = lines::first_banner_row;
    for (const std::string_view row : banner) {
        print_line(row, banner_line++);
    }

    ConversionState state;
    print_line(input_prompt, lines::input_prompt);
    ask_name(parts, state.in_name, lines::input_answer_prompt, lines::read_input_name);
    print_line(output_prompt, lines::output_prompt);
    ask_name(parts, state.out_name, lines::output_answer_prompt, lines::read_output_name);
    state.out_name = values::trim_right(values::trim_left(state.out_name));
    runtime.after_statement(lines::trim_output_name);
    console.print_newline();
    runtime.after_statement(lines::empty_row);

    // Comes before the echo row, so a run that ends while opening the files prints no echo.
    open_conversion_files(state, parts.channels, runtime);

    // Each piece of the echo row wraps by itself.
    for (const std::string_view piece :
         {std::string_view(" "), std::string_view(state.in_name), std::string_view(" > "),
          std::string_view(state.out_name)}) {
        console.print_text(piece);
    }
    console.print_newline();
    runtime.after_statement(lines::echo_row);

    const ConversionReport report = run_conversion(state, parts.channels, runtime);
    lines::Line row_line = lines::first_message_row;
    // Numbered on from first_message_row in the report's order; an empty list prints nothing.
    for (const std::string_view row : report.rows) {
        print_line(row, row_line++);
    }
    parts.end_program();
    // end_program is a std::function, whose type cannot tell the compiler that the call does not
    // return, while this routine is declared noreturn.
    std::abort();  // not reached: the program end never returns
}

}  // namespace plyswap::window_tool
