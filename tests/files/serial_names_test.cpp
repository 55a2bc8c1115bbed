/*
 * Checks how names are sorted into ordinary file names, well-formed serial names and malformed
 * ones. One table pairs each name with its expected class, and a loop runs classify_serial_name
 * over it; the rows are independent of each other. The class decides what an open does with the
 * name: channel_refusals_test.cpp expects 68 for a well-formed serial name, 64 for a malformed one
 * and a plain file for the rest.
 */
#include "files/serial_names.h"

#include <gtest/gtest.h>

namespace plyswap::files {
namespace {

TEST(SerialNamesTest, ClassifiesNames) {
    // A port number that starts with zero makes the name ordinary, while one above 255 is still
    // serial but malformed, even with too many digits for a 64-bit integer. After the colon, up to
    // four fields go by position and may be left empty, as in "COM2:,,,2"; named options come
    // after them, so "COM1:RS,9600" is malformed.
    const struct {
        std::string_view name;
        SerialName expected;
    } table[] = {
        // Ordinary file names, even when they start with the three letters.
        {"input.ply", SerialName::not_serial},
        {"COM1", SerialName::not_serial},
        {"COM:", SerialName::not_serial},
        {"COM0:", SerialName::not_serial},
        {"COM01:9600", SerialName::not_serial},
        {"COMPUTER", SerialName::not_serial},
        {"CO", SerialName::not_serial},
        {" COM1:", SerialName::not_serial},
        {"COM1x:", SerialName::not_serial},
        // Well formed, in any letter case.
        {"COM1:", SerialName::well_formed},
        {"com255:", SerialName::well_formed},
        {"cOm7:9600,N,8,1", SerialName::well_formed},
        {"COM2:9600,e,7,1.5", SerialName::well_formed},
        {"COM2:,,,2", SerialName::well_formed},
        {"COM2:1200,,5", SerialName::well_formed},
        {"COM3:9600,N,8,1,RS,CS,DS0,CD500,OP1000,TB2048,RB4096,BIN,ASC,LF,PE",
         SerialName::well_formed},
        {"COM3:9600,rs,lf", SerialName::well_formed},
        {"COM3:bin", SerialName::well_formed},
        {"COM3:,S,6,RS", SerialName::well_formed},
        // Malformed: port number out of range.
        {"COM256:", SerialName::malformed},
        {"COM99999999999999999999:", SerialName::malformed},
        // Malformed: options that do not parse.
        {"COM1:X", SerialName::malformed},
        {"COM1:9600,Q", SerialName::malformed},
        {"COM1:9600,N,9", SerialName::malformed},
        {"COM1:9600,N,8,3", SerialName::malformed},
        {"COM1:9600,N,8,1,", SerialName::malformed},
        {"COM1:9600,N,8,1,1", SerialName::malformed},
        {"COM1:RS,9600", SerialName::malformed},
        {"COM1:CSx", SerialName::malformed},
        {"COM1:RS5", SerialName::malformed},
        {"COM1: 9600", SerialName::malformed},
        {"COM1:9600,N,8,1,RS,FOO", SerialName::malformed},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(classify_serial_name(row.name), row.expected);
    }
}

}  // namespace
}  // namespace plyswap::files
