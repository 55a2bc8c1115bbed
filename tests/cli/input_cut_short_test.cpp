// A file cut short by another process while it is read in place: the
// truncation is made through the job's seam once the first part of the
// body has been read, so the rest lies past the file's new end (reads
// there fault) or, for a cut inside the last page, reads as zeros without
// a fault, and only the file's size tells; binary or text (whose zeros
// are then no faults of its values). Either way the file ends as changed
// while it was read, with exit status 3, the output as it was and no
// temporary file left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/check_job.h"
#include "cli/convert_job.h"
#include "support/convert_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"

namespace plyswap::cli {
namespace {

using testing::ByteOrder;
using testing::Bytes;

struct Cut {
    const char* name;
    // The file's new size, from its size before.
    off_t (*size_after)(off_t before);
};

const Cut cuts[] = {
    {"to_nothing", [](off_t) -> off_t { return 0; }},
    // Inside the first part read (a conversion's first window, 256 KiB), so
    // the reads of that part's rest fault.
    {"inside_the_part_being_read", [](off_t) -> off_t { return 100007; }},
    {"inside_its_last_page", [](off_t before) -> off_t { return before - 5; }},
};

void PrintTo(const Cut& cut, std::ostream* out) {
    *out << cut.name;
}

class InputCutShort : public ::testing::TestWithParam<Cut> {
protected:
    // Many pieces and windows long, so most of the body is read after the cut.
    void SetUp() override { write_input(); }

    void write_input() {
        input_ = folder_ / "in.ply";
        testing::write_bytes(
            input_, testing::encode_ply(testing::sample_mesh(100000, 200000), ByteOrder::big));
        size_ = static_cast<off_t>(testing::read_bytes(input_).size());
    }

    // The same mesh as text (about 8 MB), converted before any seam is set.
    void write_text_input() {
        write_input();
        const std::string text = folder_ / "in.txt";
        JobRequest request;
        request.input = input_;
        request.output = text;
        request.to = ply::Encoding::ascii;
        ASSERT_EQ(Jobs().convert(request).status, converted);
        input_ = text;
        size_ = static_cast<off_t>(testing::read_bytes(input_).size());
    }

    void cut_now(bool& cut) {
        ASSERT_FALSE(cut) << "the seam was called twice";
        cut = true;
        ASSERT_EQ(::truncate(input_.c_str(), GetParam().size_after(size_)), 0);
    }

    // The job, its input cut once the first of it is read: the file ends as
    // changed while it was read, and an OUTPUT there before stays as it was.
    void expect_changed_while_read(JobRequest request) {
        const std::string output = folder_ / "out.ply";
        testing::write_file(output, "the output before");
        bool cut = false;
        JobHooks hooks;
        hooks.after_first_view = [&] { cut_now(cut); };
        Jobs jobs(hooks);
        request.output = output;
        const JobResult result = jobs.convert(request);
        ASSERT_TRUE(cut) << "the body was not read in place";
        EXPECT_EQ(result.status, failed);
        EXPECT_EQ(result.lines, std::vector<std::string>{input_ + ": changed while it was read; " +
                                                         output + " was left as it was"});
        EXPECT_EQ(testing::read_file(output), "the output before");
        EXPECT_EQ(testing::leftovers(folder_.path()), std::vector<std::string>{});
    }

    testing::TempFolder folder_;
    std::string input_;
    off_t size_ = 0;
};

TEST_P(InputCutShort, ItsConversionEndsAsChangedAndLeavesTheOutputAsItWas) {
    // The byte order swapped, and the records reshaped by their programs.
    ply::ReshapeRequest drop_one;
    drop_one.drop = {"vertex.confidence"};
    const std::pair<const char*, ply::ReshapeRequest> conversions[] = {{"swapped", {}},
                                                                       {"reshaped", drop_one}};
    for (const auto& [name, reshape] : conversions) {
        SCOPED_TRACE(name);
        write_input();
        JobRequest request;
        request.input = input_;
        request.reshape = reshape;
        expect_changed_while_read(request);
    }
}

TEST_P(InputCutShort, ItsTextConvertedToBinaryEndsAsChangedNotAsAFaultOfItsText) {
    // The zeros read past the cut are no number: the walk of text stops
    // there, on the helpers or on this thread, as it would at a fault.
    write_text_input();
    JobRequest request;
    request.input = input_;
    request.to = ply::Encoding::binary_little_endian;
    expect_changed_while_read(request);
}

TEST_P(InputCutShort, ItsConversionToTextEndsAsChanged) {
    JobRequest request;
    request.input = input_;
    request.to = ply::Encoding::ascii;
    expect_changed_while_read(request);
}

TEST_P(InputCutShort, AMergeOfItEndsAsChangedAndLeavesTheOutputAsItWas) {
    const std::string other = folder_ / "other.ply";
    testing::write_bytes(other, testing::encode_ply(testing::sample_mesh(40, 30), ByteOrder::big));
    JobRequest request;
    request.merged = {input_, other};
    expect_changed_while_read(request);
}

TEST_P(InputCutShort, ItsCheckEndsAsChanged) {
    // Binary, and text, whose zeros past the cut are no values' faults.
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        if (text) {
            write_text_input();
        }
        bool cut = false;
        CheckRequest request;
        request.input = input_;
        request.after_first_piece = [&] { cut_now(cut); };
        const CheckResult result = check_one(request);
        ASSERT_TRUE(cut) << "no piece was read";
        EXPECT_EQ(result.status, failed);
        EXPECT_EQ(result.errors, std::vector<std::string>{input_ + ": changed while it was read"});
        EXPECT_EQ(result.report, std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, InputCutShort, ::testing::ValuesIn(cuts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plyswap::cli
