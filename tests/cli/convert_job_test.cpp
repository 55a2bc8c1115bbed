// One file's conversion when its output's name is changed by someone else
// while the records are written (held at that moment through the job's
// hook, as another process could act then): the name swapped for a link to
// another user's file, for another file, removed, or taken while a new
// output was written. The new file never takes the name, the other file
// keeps its content, owner and mode, and the converted data is nowhere.
#include "cli/convert_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "support/convert_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

namespace plyswap::cli {
namespace {

using testing::ByteOrder;
using testing::Bytes;

struct Names {
    std::string file;    // the output, or the file converted in place
    std::string theirs;  // another user's file
    std::string moved;   // where the swap moved the file first
};

struct Swap {
    const char* name;
    bool in_place;
    bool output_exists;
    std::function<void(const Names&)> act;  // done while the conversion is held
    bool changes = true;                    // the conversion must then refuse
};

// The way a name is swapped for a link in one step: the link made beside
// it, then renamed over it.
void link_over(const std::string& name, const std::string& target) {
    const std::string beside = name + ".link";
    ASSERT_EQ(::symlink(target.c_str(), beside.c_str()), 0);
    ASSERT_EQ(std::rename(beside.c_str(), name.c_str()), 0);
}

const Swap swaps[] = {
    {"output_swapped_for_a_link", false, true, [](const Names& n) { link_over(n.file, n.theirs); }},
    {"file_in_place_moved_and_swapped_for_a_link", true, true,
     [](const Names& n) {
         ASSERT_EQ(std::rename(n.file.c_str(), n.moved.c_str()), 0);
         ASSERT_EQ(::symlink(n.theirs.c_str(), n.file.c_str()), 0);
     }},
    {"output_replaced_by_another_file", false, true,
     [](const Names& n) {
         testing::write_file(n.moved, "another file");
         ASSERT_EQ(std::rename(n.moved.c_str(), n.file.c_str()), 0);
     }},
    {"output_removed", false, true, [](const Names& n) { ASSERT_EQ(::unlink(n.file.c_str()), 0); }},
    {"new_output_name_taken_by_a_link", false, false,
     [](const Names& n) { ASSERT_EQ(::symlink(n.theirs.c_str(), n.file.c_str()), 0); }},
    {"new_output_name_taken_by_a_file", false, false,
     [](const Names& n) { testing::write_file(n.file, "another file"); }},
    {"nothing_changed", false, true, [](const Names&) {}, false},
    {"nothing_changed_in_place", true, true, [](const Names&) {}, false},
};

void PrintTo(const Swap& swap, std::ostream* out) {
    *out << swap.name;
}

class ConvertJobSwap : public ::testing::TestWithParam<Swap> {};

// What lies at a name, without following a link.
std::string node(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return "absent";
    }
    if (S_ISLNK(info.st_mode)) {
        return "link to " + std::filesystem::read_symlink(path).string();
    }
    return "file " + testing::read_file(path);
}

TEST_P(ConvertJobSwap, TheNewFileTakesTheNameOnlyIfItStillLeadsWhereItDid) {
    const Swap& swap = GetParam();
    testing::TempFolder folder;
    const Names names{folder / "out.ply", folder / "theirs.ply", folder / "moved.ply"};
    const std::string in = folder / "in.ply";
    const Bytes big = testing::encode_ply(testing::sample_mesh(40, 30), ByteOrder::big);
    const Bytes little = testing::encode_ply(testing::sample_mesh(40, 30), ByteOrder::little);
    const std::string new_bytes(little.begin(), little.end());
    testing::write_bytes(in, big);
    if (swap.in_place) {
        testing::write_bytes(names.file, big);
    } else if (swap.output_exists) {
        testing::write_file(names.file, "the output before");
    }
    // Another user's file, which only that user may read.
    testing::write_file(names.theirs, "their own data");
    ASSERT_EQ(::chmod(names.theirs.c_str(), 0600), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(names.theirs.c_str(), testing::unprivileged_id, testing::unprivileged_id),
                  0);
    }
    struct stat theirs_before {};
    ASSERT_EQ(::stat(names.theirs.c_str(), &theirs_before), 0);

    std::string after_swap;
    bool held = false;
    Jobs jobs({[&] {
        held = true;
        swap.act(names);
        after_swap = node(names.file);
    }});
    JobRequest request;
    request.input = swap.in_place ? names.file : in;
    request.output = names.file;
    request.in_place = swap.in_place;
    const JobResult result = jobs.convert(request);
    ASSERT_TRUE(held);

    if (!swap.changes) {
        EXPECT_EQ(result.status, converted);
        EXPECT_EQ(node(names.file), "file " + new_bytes);
        return;
    }
    EXPECT_EQ(result.status, failed);
    EXPECT_EQ(
        result.lines,
        std::vector<std::string>{
            names.file + ": changed during the conversion; the new file was not put in its place, "
                         "and it was left as it is now"});
    EXPECT_EQ(node(names.file), after_swap);
    EXPECT_EQ(testing::read_file(names.theirs), "their own data");
    struct stat theirs_after {};
    ASSERT_EQ(::stat(names.theirs.c_str(), &theirs_after), 0);
    EXPECT_EQ(theirs_after.st_mode, theirs_before.st_mode);
    EXPECT_EQ(theirs_after.st_uid, theirs_before.st_uid);
    EXPECT_EQ(theirs_after.st_gid, theirs_before.st_gid);
    if (swap.in_place) {
        EXPECT_TRUE(testing::read_bytes(names.moved) == big) << "the moved file changed";
    }
    // The converted data is nowhere: no temporary file, no file holding it.
    EXPECT_EQ(testing::leftovers(folder.path()), std::vector<std::string>{});
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            EXPECT_FALSE(testing::read_file(entry.path()) == new_bytes) << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Swaps, ConvertJobSwap, ::testing::ValuesIn(swaps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plyswap::cli
