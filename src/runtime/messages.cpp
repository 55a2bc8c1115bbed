/*
 * Turns error codes into the texts shown to the user, by two routes. Runtime::raise_error asks
 * critical_box first, and a result there means a box at once and the end of the process. An empty
 * result marks an ordinary error, whose dialog caption and text are built later from the code and
 * the line, with the message looked up in a table.
 */
#include "runtime/messages.h"

#include <array>
#include <utility>

namespace plyswap::runtime {

namespace {

struct MessageRow {
    std::int32_t code;
    std::string_view message;
};

// The views point to string literals, so what error_message returns stays valid for the whole run.
// Critical codes have no row here and would get the fallback text.
constexpr std::array<MessageRow, 12> message_table{{
    {error_code::illegal_function_call, "Illegal function call"},
    {error_code::overflow, "Overflow"},
    {error_code::bad_file_name_or_number, "Bad file name or number"},
    {error_code::file_not_found, "File not found"},
    {error_code::bad_file_mode, "Bad file mode"},
    {error_code::file_already_open, "File already open"},
    {error_code::bad_record_number, "Bad record number"},
    {error_code::bad_file_name, "Bad file name"},
    {error_code::device_unavailable, "Device unavailable"},
    {error_code::permission_denied, "Permission denied"},
    {error_code::path_file_access_error, "Path/File access error"},
    {error_code::path_not_found, "Path not found"},
}};

// The out-of-memory codes of the storage areas: 502 to 518 show as #2 to #18.
constexpr std::int32_t first_storage_code = 502;
constexpr std::int32_t last_storage_code = 518;
constexpr std::int32_t storage_code_base = 500;

}  // namespace

std::string_view error_message(std::int32_t code) {
    for (const MessageRow& row : message_table) {
        if (row.code == code) {
            return row.message;
        }
    }
    return "Unprintable error";
}

std::optional<CriticalBox> critical_box(std::int32_t code) {
    if (code == error_code::division_by_zero) {
        return CriticalBox{"Critical Error", "Division by zero"};
    }
    if (code == error_code::out_of_memory) {
        return CriticalBox{"Critical Error #1", "Out of memory"};
    }
    if (code >= first_storage_code && code <= last_storage_code) {
        // Code 516, for example, gives "Critical Error #16"; 257 lies outside the range and has
        // its own caption above.
        return CriticalBox{"Critical Error #" + std::to_string(code - storage_code_base),
                           "Out of memory"};
    }
    return std::nullopt;
}

std::string error_dialog_caption(std::int32_t code) {
    return "Unhandled Error #" + std::to_string(code);
}

std::string error_dialog_text(std::int32_t code, std::uint32_t line) {
    std::string text = "Line:" + std::to_string(line);
    text += '\n';
    text += error_message(code);
    text += '\n';
    text += "Continue?";
    return text;
}

}  // namespace plyswap::runtime
