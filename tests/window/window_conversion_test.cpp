// Whole conversions in the window: the names typed at the prompts, the page
// the conversion leaves (the headless program's page for the same names),
// the file written, "Press any key to continue" on row 25 and the end after
// one more key; and relative names taken in the program's own folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "window/support/blink_clock.h"
#include "window/support/headless_page.h"
#include "window/support/keys.h"
#include "window/support/program_run.h"
#include "window/support/prompts.h"
#include "window/support/screen.h"
#include "window/support/window_test.h"

namespace plyswap::window_test {
namespace {

using namespace std::chrono_literals;
using plyswap::testing::ByteOrder;
using plyswap::testing::encode_ply;
using plyswap::testing::read_bytes;
using plyswap::testing::sample_mesh;
using plyswap::testing::TempFolder;
using plyswap::testing::write_bytes;

constexpr const char* press_any_key = "Press any key to continue";

// One conversion case: the input file is encoded in byte order `from`, and the written file must
// equal the same mesh encoded in `to`.
struct Direction {
    const char* name;
    ByteOrder from;
    ByteOrder to;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Direction; the parameter then prints as, say, BigToLittle.
void PrintTo(const Direction& direction, std::ostream* out) {
    *out << direction.name;
}

class WindowConversion : public WindowTest, public ::testing::WithParamInterface<Direction> {};

TEST_P(WindowConversion, ConvertsAndEndsAfterOneMoreKey) {
    const Direction& direction = GetParam();
    const TempFolder folder;
    const std::string input = folder / "in.ply";
    const std::string output = folder / "out.ply";
    const auto mesh = sample_mesh(40, 25);
    write_bytes(input, encode_ply(mesh, direction.from));

    // The headless run gets the very paths typed in the window later, because the two pages are
    // compared whole and a different name on either side could make them differ.
    const HeadlessPage expected = headless_page("text " + input + "\nkey enter\ntext " + output +
                                                "\nkey enter\nwait Press any key\nclose\n");
    ASSERT_EQ(expected.status, exited_with(0)) << expected.errors;
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_EQ(expected.rows.size(), 25U);
    ASSERT_EQ(expected.rows.back(), press_any_key);
    // The headless run used the same output path. With its file gone, the byte comparison below
    // can pass only on a file written by the window run.
    std::filesystem::remove(output);

    ProgramRun program(display());
    const XWindow window = program.find_window();
    // A fatal failure inside a helper returns from that helper alone; this macro ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(answer_prompts(window, input, output));
    const ScreenWait seen = wait_for_screen(
        window, [&](const ScreenText& screen) { return screen.trimmed_rows() == expected.rows; });
    ASSERT_TRUE(seen.found) << seen << "expected rows:\n"
                            << ::testing::PrintToString(expected.rows);
    EXPECT_EQ(seen.screen.trimmed(24), press_any_key) << seen;
    // Compared while the program still waits for its key, so the file must be complete before the
    // exit. EXPECT_TRUE keeps a mismatch from printing both files' bytes.
    EXPECT_TRUE(read_bytes(output) == encode_ply(mesh, direction.to));

    // It waits for the key, while a second program's cursor blinks on and
    // off several times, and ends with it.
    BlinkClock clock(display());
    ScreenText last;
    EXPECT_TRUE(stays(
        window, clock, [&](const ScreenText&) { return program.running(); }, last))
        << "the program ended without a key";
    press_keys(window, {"space"});
    EXPECT_EQ(program.wait_exit(60s), exited_with(0)) << program.output();
}

// The parameters are numbered in this order: suffix /0 is BigToLittle and /1 is LittleToBig.
INSTANTIATE_TEST_SUITE_P(
    Directions, WindowConversion,
    ::testing::Values(Direction{"BigToLittle", ByteOrder::big, ByteOrder::little},
                      Direction{"LittleToBig", ByteOrder::little, ByteOrder::big}));

using ProgramFolder = WindowTest;

// The input exists only in `home`, beside the copied program, while the run is also given the
// empty folder `elsewhere`. The output must appear in the first and nothing in the second.
TEST_F(ProgramFolder, RelativeNamesAreTakenInTheProgramsFolder) {
    const TempFolder home;
    const TempFolder elsewhere;
    const std::string program_file = home / "plyswap";
    std::filesystem::copy_file(PLYSWAP_PROGRAM, program_file);
    // Replaces the copy's mode with owner read, write and execute, so it can be started.
    std::filesystem::permissions(program_file, std::filesystem::perms::owner_all);
    const auto mesh = sample_mesh(6, 4);
    write_bytes(home / "in.ply", encode_ply(mesh, ByteOrder::big));

    ProgramRun program(display(), elsewhere.path(), program_file);
    const XWindow window = program.find_window();
    ASSERT_NO_FATAL_FAILURE(answer_prompts(window, "in.ply", "out.ply"));
    // The output is read only once this text shows.
    ASSERT_TRUE(wait_for_text(window, press_any_key).found);
    EXPECT_TRUE(read_bytes(home / "out.ply") == encode_ply(mesh, ByteOrder::little));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    press_keys(window, {"Return"});
    EXPECT_EQ(program.wait_exit(60s), exited_with(0)) << program.output();
}

}  // namespace
}  // namespace plyswap::window_test
