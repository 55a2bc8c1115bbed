// How the command speaks: names with control bytes escaped so a message is
// one line, and the most severe status of several files.
#include <gtest/gtest.h>

#include "cli/exit_status.h"
#include "cli/shown_name.h"

namespace plyswap::cli {
namespace {

TEST(ShownName, ControlBytesAreEscapedAndTheRestKept) {
    struct Case {
        std::string name;
        std::string shown;
    };
    for (const Case& c :
         {Case{"scan.ply", "scan.ply"}, Case{"a\nb.ply", "a\\nb.ply"},
          Case{"tab\there\r", "tab\\there\\r"}, Case{"esc\x1b[2J\x7f", "esc\\x1b[2J\\x7f"},
          Case{"caf\xc3\xa9 \\ x", "caf\xc3\xa9 \\ x"}}) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(escaped(c.name), c.shown);
    }
    EXPECT_EQ(shown_input("-"), "standard input");
    EXPECT_EQ(shown_output("-"), "standard output");
    EXPECT_EQ(shown_output("./-"), "./-");
}

TEST(ExitStatus, TheMostSevereInTheOrderFailedRefusedWarnedConverted) {
    const Status order[] = {converted, warned, refused, failed};
    for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = 0; b < 4; ++b) {
            SCOPED_TRACE(std::to_string(order[a]) + " and " + std::to_string(order[b]));
            EXPECT_EQ(more_severe(order[a], order[b]), order[std::max(a, b)]);
        }
    }
}

}  // namespace
}  // namespace plyswap::cli
