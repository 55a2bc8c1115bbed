// A temporary file put in its target's place: the calls it makes and their
// order, seen through the calls it is given. A file that replaces another
// is on the disk before it takes the name, and the folder's new entry after;
// a new file is renamed without a sync and never over a name taken since.
#include "platform/file_replacement.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support/convert_run.h"
#include "support/temp_folder.h"

namespace plyswap::platform {
namespace {

// Every call, in order, as "sync file", "rename to NAME" (with "(no
// replace)"), "sync folder"; each then made for real.
struct RecordedCalls {
    std::vector<std::string> seen;
    int file = -1;
    int folder = -1;
    ReplacementCalls calls{
        [this](int fd) {
            seen.push_back(fd == file ? "sync file" : "sync something else");
            return system_replacement_calls().sync_file(fd);
        },
        [this](int dir, const char* from, const char* to, bool no_replace) {
            seen.push_back(std::string(dir == folder ? "" : "elsewhere: ") + "rename to " + to +
                           (no_replace ? " (no replace)" : ""));
            return system_replacement_calls().rename(dir, from, to, no_replace);
        },
        [this](int fd) {
            seen.push_back(fd == folder ? "sync folder" : "sync something else");
            return system_replacement_calls().sync_folder(fd);
        },
    };
};

FileIdentity identity_of_file(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

TEST(FileReplacement, ASyncBeforeTheRenameOfAReplacedFileAndOfItsFolderAfter) {
    struct Case {
        const char* name;
        bool replaces;
        std::vector<std::string> calls;
    };
    for (const Case& c :
         {Case{"replacing a file", true, {"sync file", "rename to out.ply", "sync folder"}},
          Case{"a new file", false, {"rename to out.ply (no replace)"}}}) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        const std::string out = folder / "out.ply";
        std::optional<FileIdentity> expected;
        if (c.replaces) {
            testing::write_file(out, "before");
            expected = identity_of_file(out);
        }
        RecordedCalls recorded;
        {
            TemporaryFile temporary(folder.path(), c.replaces, recorded.calls);
            ASSERT_GE(temporary.descriptor(), 0);
            recorded.file = temporary.descriptor();
            recorded.folder = temporary.folder();
            ASSERT_EQ(::write(temporary.descriptor(), "after", 5), 5);
            const Replacement done = temporary.replace("out.ply", expected, c.replaces);
            EXPECT_EQ(done.error, 0);
            EXPECT_FALSE(done.target_changed);
        }
        EXPECT_EQ(recorded.seen, c.calls);
        EXPECT_EQ(testing::read_file(out), "after");
    }
}

TEST(FileReplacement, AFailedSyncRenamesNothingAndTheFileGoes) {
    testing::TempFolder folder;
    const std::string out = folder / "out.ply";
    testing::write_file(out, "before");
    RecordedCalls recorded;
    recorded.calls.sync_file = [&](int) {
        recorded.seen.push_back("sync file");
        errno = EIO;
        return -1;
    };
    {
        TemporaryFile temporary(folder.path(), true, recorded.calls);
        recorded.folder = temporary.folder();
        const Replacement done = temporary.replace("out.ply", identity_of_file(out), true);
        EXPECT_EQ(done.error, EIO);
    }
    EXPECT_EQ(recorded.seen, std::vector<std::string>{"sync file"});
    EXPECT_EQ(testing::read_file(out), "before");
    EXPECT_EQ(testing::leftovers(folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace plyswap::platform
