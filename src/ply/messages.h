// The rows the conversion reports on the console.
#pragma once

#include <string_view>

namespace plyswap::ply::messages {

inline constexpr std::string_view cannot_read_file = "Can not read this type of file";
inline constexpr std::string_view first_line_not_ply = "Header does not have 'ply' as 1st line";
inline constexpr std::string_view no_end_header = "Header has no 'end_header' line";
inline constexpr std::string_view input_empty = "Input file is empty";
inline constexpr std::string_view ascii_format = "ASCII ply files can not be read";
inline constexpr std::string_view not_binary_format = "Line 2 is not a binary format line";

inline constexpr std::string_view vertex_not_found = "VERTEX NOT FOUND!";
inline constexpr std::string_view face_not_found = "FACE NOT FOUND!";
inline constexpr std::string_view vertex_count_too_large = "VERTEX COUNT TOO LARGE";
inline constexpr std::string_view face_count_too_large = "FACE COUNT TOO LARGE";
inline constexpr std::string_view vertex_layout_not_supported = "VERTEX LAYOUT NOT SUPPORTED";
inline constexpr std::string_view face_layout_not_supported = "FACE LAYOUT NOT SUPPORTED";
inline constexpr std::string_view elements_not_supported = "ELEMENTS NOT SUPPORTED";
inline constexpr std::string_view element_count_too_large = "ELEMENT COUNT TOO LARGE";
inline constexpr std::string_view element_line_not_supported = "ELEMENT LINE NOT SUPPORTED";
inline constexpr std::string_view property_not_supported = "PROPERTY NOT SUPPORTED";
inline constexpr std::string_view cannot_process_file = "CAN NOT PROCESS FILE";

inline constexpr std::string_view negative_list_count = "WARNING: NEGATIVE LIST COUNT READ AS ZERO";
inline constexpr std::string_view input_ends_early = "WARNING: INPUT ENDS BEFORE THE LAST RECORD";

}  // namespace plyswap::ply::messages
