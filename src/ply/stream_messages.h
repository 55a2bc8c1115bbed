// What a streamed conversion says of a file beyond the console's rows: the
// header rules of the command line, which reads any encoding.
#pragma once

#include <string_view>

namespace plyswap::ply::stream_messages {

inline constexpr std::string_view no_format_line = "Header has no format line";
inline constexpr std::string_view unknown_format =
    "The format line names no encoding (ascii, binary_big_endian or binary_little_endian)";
inline constexpr std::string_view layout_before_format =
    "An element or property line comes before the format line";
inline constexpr std::string_view unreadable_count = "A count in the header cannot be read";
inline constexpr std::string_view no_property_types =
    "The header declares no properties: the types of the values are not known";
inline constexpr std::string_view too_many_properties_for_text =
    "Too many properties to convert to or from text";
inline constexpr std::string_view no_properties_to_reshape =
    "The header declares no properties to keep, drop, rename or cast";
inline constexpr std::string_view too_many_properties_to_reshape = "Too many properties to reshape";
// A header line from a pipe or device past HeaderReader::stream_line_bytes:
// as a check says it of the line, and as a conversion's row after "Header
// line N ".
inline constexpr std::string_view line_too_long_for_stream =
    "A line longer than 1,048,576 bytes, the most a header line read from a pipe or device may "
    "hold";
inline constexpr std::string_view header_line_too_long_for_stream =
    "is longer than 1,048,576 bytes, the most a header line read from a pipe or device may hold";
inline constexpr std::string_view header_too_long_for_pipe =
    "The header is longer than can be kept, and a pipe cannot be read twice";

}  // namespace plyswap::ply::stream_messages
