// The texts of runtime errors: the message table and the critical boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plyswap::runtime {

// The error codes this system raises.
namespace error_code {
inline constexpr std::int32_t illegal_function_call = 5;
inline constexpr std::int32_t overflow = 6;
inline constexpr std::int32_t division_by_zero = 11;
inline constexpr std::int32_t bad_file_name_or_number = 52;
inline constexpr std::int32_t file_not_found = 53;
inline constexpr std::int32_t bad_file_mode = 54;
inline constexpr std::int32_t file_already_open = 55;
inline constexpr std::int32_t bad_record_number = 63;
inline constexpr std::int32_t bad_file_name = 64;
inline constexpr std::int32_t device_unavailable = 68;
inline constexpr std::int32_t permission_denied = 70;
inline constexpr std::int32_t path_file_access_error = 75;
inline constexpr std::int32_t path_not_found = 76;
inline constexpr std::int32_t out_of_memory = 257;
inline constexpr std::int32_t screen_snapshot_out_of_memory = 516;
inline constexpr std::int32_t work_copy_out_of_memory = 517;
}  // namespace error_code

// The message of an error code, "Unprintable error" for a code without one.
std::string_view error_message(std::int32_t code);

// Caption and text of the box a critical code shows at once.
struct CriticalBox {
    std::string caption;
    std::string text;
};
std::optional<CriticalBox> critical_box(std::int32_t code);

// Caption and text of the error dialog for a code found at a line.
std::string error_dialog_caption(std::int32_t code);
std::string error_dialog_text(std::int32_t code, std::uint32_t line);

}  // namespace plyswap::runtime
