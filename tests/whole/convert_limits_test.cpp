// plyswap-convert in an address space too small for it: from the least in
// which the program starts at all, a megabyte at a time, every run either
// gives the output it gives without a limit (with fewer helper threads, or
// none) or ends with a message and exit status 3, leaving OUTPUT as it was
// and no temporary file. It never aborts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/convert_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"

namespace plyswap::testing {
namespace {

constexpr std::uint64_t mib = 1 << 20;
constexpr std::uint64_t most_probed = 128 * mib;
// How far above the least limit the runs go: far enough that every job
// has room for all it wants there.
constexpr std::uint64_t range_tried = 48 * mib;

CommandOptions limited_to(std::uint64_t bytes) {
    CommandOptions options;
    options.memory_limit = bytes;
    return options;
}

// The least address space, in steps of a quarter megabyte, in which the
// program starts and answers --version.
[[maybe_unused]] std::optional<std::uint64_t> least_to_start() {
    for (std::uint64_t limit = mib; limit <= most_probed; limit += mib / 4) {
        if (run_convert({"--version"}, limited_to(limit)).status == 0) {
            return limit;
        }
    }
    return std::nullopt;
}

struct Job {
    const char* name;
    std::vector<std::string> arguments;
    std::string changed;  // the file the job writes; empty for a check
    std::string refusal;  // its message when memory runs out
};

TEST(ConvertLimits, TooLittleMemoryEndsAFileWithAMessageAndLeavesItsOutputAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit tried";
#else
    const std::optional<std::uint64_t> least = least_to_start();
    ASSERT_TRUE(least.has_value()) << "the program did not start in " << most_probed << " bytes";

    TempFolder folder;
    const Mesh mesh = sample_mesh(30000, 20000);
    const Bytes big = encode_ply(mesh, ByteOrder::big);
    const Bytes little = encode_ply(mesh, ByteOrder::little);
    const std::string binary = folder / "binary.ply";
    const std::string text = folder / "text.ply";
    const std::string in_place = folder / "in_place.ply";
    const std::string out = folder / "out.ply";
    write_bytes(binary, big);
    ASSERT_EQ(run_convert({"--to", "ascii", binary, text}).status, 0);
    const std::string before = "the output before";

    const std::string left = " was left as it was\n";
    const std::vector<Job> jobs = {
        {"binary",
         {binary, out},
         out,
         "plyswap-convert: " + binary + ": not enough memory to convert it; " + out + left},
        {"to text",
         {"--to", "ascii", binary, out},
         out,
         "plyswap-convert: " + binary + ": not enough memory to convert it; " + out + left},
        {"from text",
         {"--to", "little", text, out},
         out,
         "plyswap-convert: " + text + ": not enough memory to convert it; " + out + left},
        {"in place",
         {"--in-place", in_place},
         in_place,
         "plyswap-convert: " + in_place + ": not enough memory to convert it; it" + left},
        {"check",
         {"--check", binary},
         "",
         "plyswap-convert: " + binary + ": not enough memory to check it\n"},
        {"check text",
         {"--check", text},
         "",
         "plyswap-convert: " + text + ": not enough memory to check it\n"},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        // What the job gives with all the memory it wants.
        write_bytes(in_place, big);
        write_file(out, before);
        const CommandResult unlimited = run_convert(job.arguments);
        // A check of these meshes warns of their indices, which are no
        // vertices' (the fixture's values are all different).
        ASSERT_EQ(unlimited.status, job.changed.empty() ? 4 : 0) << unlimited.err;
        const std::string wanted = job.changed.empty() ? unlimited.out : read_file(job.changed);
        if (job.changed == in_place || job.arguments.front() == binary) {
            EXPECT_TRUE(wanted == std::string(little.begin(), little.end()))
                << "the mesh did not come out in the other byte order";
        }
        int ended_short = 0;
        int done = 0;
        for (std::uint64_t limit = *least; limit <= *least + range_tried; limit += mib) {
            SCOPED_TRACE(std::to_string(limit / 1024) + " KiB");
            write_bytes(in_place, big);
            write_file(out, before);
            const CommandResult run = run_convert(job.arguments, limited_to(limit));
            EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
            if (run.status != 3) {
                ++done;
                EXPECT_EQ(run.status, unlimited.status);
                EXPECT_EQ(run.err, unlimited.err);
                EXPECT_TRUE((job.changed.empty() ? run.out : read_file(job.changed)) == wanted)
                    << "the output differs from the one given without a limit";
                continue;
            }
            ++ended_short;
            EXPECT_EQ(run.status, 3);
            EXPECT_EQ(run.err, job.refusal);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(read_file(out), before);
            EXPECT_TRUE(read_bytes(in_place) == big) << "the file converted in place changed";
        }
        // The range holds both ends: too little to finish, and enough.
        EXPECT_GT(ended_short, 0);
        EXPECT_GT(done, 0);
    }
#endif
}

}  // namespace
}  // namespace plyswap::testing
