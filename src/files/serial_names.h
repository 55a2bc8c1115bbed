// Serial-device names: "COM" in any case, a number not starting with 0, a
// colon, and option text. They never name a file.
#pragma once

#include <string_view>

namespace plyswap::files {

enum class SerialName {
    not_serial,  // an ordinary file name
    malformed,   // a serial-device name whose number or options do not parse
    well_formed,
};

SerialName classify_serial_name(std::string_view name);

}  // namespace plyswap::files
