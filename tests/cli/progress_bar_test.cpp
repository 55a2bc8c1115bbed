// The progress line: never wider than it is given, at any terminal width,
// with and without a known size; drawn first after half a second and then
// at most four times a second.
#include "cli/progress_bar.h"

#include <gtest/gtest.h>

namespace plyswap::cli {
namespace {

TEST(ProgressLine, FitsEveryWidthWithTheFiguresKeptFirst) {
    const std::string long_name = "/a/folder/far/away/" + std::string(60, 'n') + "/scan.ply";
    for (const std::optional<std::uint64_t> total :
         {std::optional<std::uint64_t>(450'000'000), std::optional<std::uint64_t>()}) {
        for (std::size_t width = 0; width <= 120; ++width) {
            SCOPED_TRACE(std::to_string(width) + (total ? " columns, size known" : " columns"));
            const std::string line = progress_line(long_name, 150'000'000, total, 1.5, width);
            EXPECT_LE(line.size(), width);
        }
    }
    // Wide enough: the name's end, the bar and every figure.
    const std::string at_80 = progress_line(long_name, 150'000'000, 450'000'000, 1.5, 79);
    EXPECT_EQ(at_80.size(), 79u);
    EXPECT_NE(at_80.find("scan.ply ["), std::string::npos) << at_80;
    EXPECT_NE(at_80.find(" 33% 100.0 MB/s 0:03 left"), std::string::npos) << at_80;
    EXPECT_EQ(at_80.substr(0, 3), "...");
    // At 40 columns the figures are shorter and a bar still shows.
    EXPECT_EQ(progress_line("scan.ply", 150'000'000, 450'000'000, 1.5, 39),
              "scan.ply [##.....]  33% 100.0 MB/s 0:03");
    // From a pipe: no share, no bar, the bytes so far.
    EXPECT_EQ(progress_line("standard input", 150'000'000, std::nullopt, 1.5, 79),
              "standard input  150.0 MB  100.0 MB/s");
}

TEST(ProgressLine, TheBarFillsWithTheShareDone) {
    struct Case {
        std::uint64_t done;
        std::string bar;
    };
    for (const Case& c :
         {Case{0, "[..........]"}, Case{50, "[#####.....]"}, Case{100, "[##########]"}}) {
        SCOPED_TRACE(c.done);
        // Name 8 columns, bar 10, figures the rest.
        const std::string line = progress_line("scan.ply", c.done, 100, 1.0, 8 + 13 + 24);
        EXPECT_NE(line.find(c.bar), std::string::npos) << line;
    }
}

TEST(ProgressSchedule, FirstAfterHalfASecondThenAtMostFourTimesASecond) {
    using std::chrono::milliseconds;
    const ProgressSchedule schedule;
    EXPECT_EQ(schedule.next_draw(std::nullopt), milliseconds(500));
    EXPECT_EQ(schedule.next_draw(milliseconds(500)), milliseconds(750));
    // A draw that came late moves the next one on: never two within 250 ms.
    EXPECT_EQ(schedule.next_draw(milliseconds(1234)), milliseconds(1484));
}

}  // namespace
}  // namespace plyswap::cli
