// Whole conversions of generated meshes on the real file system.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/channels.h"
#include "platform/posix_file.h"
#include "support/fake_platform.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "window_tool/conversion_run.h"

namespace plyswap::testing {
namespace {

// Converts one real file with the default options and returns the report's rows, so an empty
// result means no warning. The names must be in the state before the files are opened. A dialog
// counts as a failure, since no test here expects one.
std::vector<std::string> convert_files(const std::string& in_name, const std::string& out_name) {
    TestRuntime test;
    platform::PosixFileSystem file_system;
    files::Channels channels(file_system, test.runtime);
    window_tool::ConversionState state;
    state.in_name = in_name;
    state.out_name = out_name;
    window_tool::open_conversion_files(state, channels, test.runtime);
    const auto report = window_tool::run_conversion(state, channels, test.runtime);
    EXPECT_TRUE(test.box.shown().empty());
    // Closed before returning, because callers read the files straight afterwards and open them
    // again for the next conversion.
    channels.close_all_channels();
    return {report.rows.begin(), report.rows.end()};
}

// The file in between is checked against the encoder as well: a conversion that copied its input
// unchanged would pass the round trip alone.
TEST(EndToEnd, RoundTripGivesTheOriginalBytes) {
    TempFolder folder;
    const Mesh mesh = sample_mesh(300, 200);
    const Bytes original = encode_ply(mesh, ByteOrder::big);
    write_bytes(folder / "mesh.ply", original);

    EXPECT_TRUE(convert_files(folder / "mesh.ply", folder / "little.ply").empty());
    EXPECT_EQ(read_bytes(folder / "little.ply"), encode_ply(mesh, ByteOrder::little));
    EXPECT_TRUE(convert_files(folder / "little.ply", folder / "back.ply").empty());
    EXPECT_EQ(read_bytes(folder / "back.ply"), original);
}

// The names differ as text but lead to one file, so comparing names cannot reveal that the output
// overwrites the input.
TEST(EndToEnd, SameFileUnderAnotherNameConvertsInPlace) {
    TempFolder folder;
    const Mesh mesh = sample_mesh(20, 10);
    for (const bool hard_link : {true, false}) {
        SCOPED_TRACE(hard_link ? "hard link" : "symbolic link");
        // Each kind of link gets its own file name, so the second pass does not find the first
        // one's alias in its way.
        const std::string name = folder / (hard_link ? "hard.ply" : "soft.ply");
        const std::string alias = name + ".alias";
        write_bytes(name, encode_ply(mesh, ByteOrder::big));
        if (hard_link) {
            std::filesystem::create_hard_link(name, alias);
        } else {
            std::filesystem::create_symlink(name, alias);
        }
        EXPECT_TRUE(convert_files(name, alias).empty());
        EXPECT_EQ(read_bytes(name), encode_ply(mesh, ByteOrder::little));
        // Little to big leaves the last three bytes of the longer original.
        EXPECT_TRUE(convert_files(alias, name).empty());
        Bytes expected = encode_ply(mesh, ByteOrder::big);
        const Bytes little = encode_ply(mesh, ByteOrder::little);
        expected.insert(expected.end(), little.end() - 3, little.end());
        EXPECT_EQ(read_bytes(name), expected);
    }
}

}  // namespace
}  // namespace plyswap::testing
