// File names through the whole program: names the system refuses give their
// error code at the open of the input (line 95) or of the output (line 96),
// or at the first write; the input and any existing output keep their bytes.
// Names it accepts reach the file they name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/headless_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"
#include "whole/page_rows.h"

namespace plyswap::testing {
namespace {

// Runs the program as the unprivileged user: root ignores permission bits.
std::string as_unprivileged() {
    if (::geteuid() != 0) {
        return "";
    }
    const std::string id = std::to_string(unprivileged_id);
    return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups";
}

// Caption and line of each dialog, "Unhandled Error #70|Line:96".
std::vector<std::string> dialog_heads(const HeadlessResult& run) {
    std::vector<std::string> heads;
    for (const auto& dialog : run.dialogs) {
        heads.push_back(dialog.substr(0, dialog.find("\\n")));
    }
    return heads;
}

std::string answers(const std::vector<std::string>& words) {
    std::string script;
    for (const auto& word : words) {
        script += "answer " + word + "\n";
    }
    return script;
}

// A name as the script types it: a backslash is written twice.
std::string typed(const std::string& name) {
    std::string text;
    for (const char byte : name) {
        text += byte == '\\' ? std::string("\\\\") : std::string(1, byte);
    }
    return text;
}

// Files every case starts from, in a folder the unprivileged user may write.
struct NameFixture {
    TempFolder folder{true};
    Mesh mesh = sample_mesh(3, 2);
    Bytes input = encode_ply(mesh, ByteOrder::big);
    Bytes converted = encode_ply(mesh, ByteOrder::little);
    Bytes older = bytes_of("bytes of an older file, kept");

    NameFixture() {
        write_bytes(folder / "in.ply", input);
        std::filesystem::create_directory(folder / "sub");
        std::filesystem::create_directory(folder / "locked");
        ::chmod((folder / "locked").c_str(), 0555);
        write_bytes(folder / "readonly.ply", older);
        ::chmod((folder / "readonly.ply").c_str(), 0444);
        write_bytes(folder / "sealed.ply", older);
        ::chmod((folder / "sealed.ply").c_str(), 0);
    }
};

TEST(FileNames, RefusedNamesGiveTheirCodeAndLoseNothing) {
    const NameFixture files;
    const std::string in = files.folder / "in.ply";
    const std::string out = files.folder / "out.ply";
    struct Case {
        std::string name;
        std::string in;
        std::string out;
        std::vector<std::string> answers;
        std::vector<std::string> dialogs;
        bool unprivileged = false;
    };
    const std::string sub = files.folder / "sub";
    const std::vector<Case> cases = {
        {"input a directory", sub, out, {"no"}, {"Unhandled Error #70|Line:95"}},
        {"output a directory", in, sub, {"no"}, {"Unhandled Error #70|Line:96"}},
        // Yes goes on; the first put finds no open output channel.
        {"output a directory, Yes",
         in,
         sub,
         {"yes", "no"},
         {"Unhandled Error #70|Line:96", "Unhandled Error #52|Line:114"}},
        {"folder without write permission",
         in,
         files.folder / "locked/new.ply",
         {"no"},
         {"Unhandled Error #70|Line:96"},
         true},
        // Opens read-only; the first put is refused.
        {"read-only output file",
         in,
         files.folder / "readonly.ply",
         {"no"},
         {"Unhandled Error #75|Line:114"},
         true},
        {"read-only output file, Yes",
         in,
         files.folder / "readonly.ply",
         {"yes", "no"},
         {"Unhandled Error #75|Line:114", "Unhandled Error #75|Line:114"},
         true},
        {"output file without any permission",
         in,
         files.folder / "sealed.ply",
         {"no"},
         {"Unhandled Error #70|Line:96"},
         true},
        {"input COM1:", "COM1:", out, {"no"}, {"Unhandled Error #68|Line:95"}},
        // Quoted, as a comma outside quotes ends the answer.
        {"input com1: with options",
         "\"com1:9600,N,8,1\"",
         out,
         {"no"},
         {"Unhandled Error #68|Line:95"}},
        {"output COM1:", in, "COM1:", {"no"}, {"Unhandled Error #68|Line:96"}},
        {"input COM999:", "COM999:", out, {"no"}, {"Unhandled Error #64|Line:95"}},
        {"output COM999:", in, "COM999:", {"no"}, {"Unhandled Error #64|Line:96"}},
    };
    // The ordinary user runs a copy in the fixture's folder: the build
    // folder may lie where only its owner can reach.
    std::string why_not;
    const std::string reachable = reachable_copy(PLYSWAP_HEADLESS, files.folder.path(), why_not);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unprivileged && !why_not.empty()) {
            GTEST_SKIP() << why_not;
        }
        const auto run = run_headless(
            type_line(typed(c.in)) + type_line(typed(c.out)) + answers(c.answers),
            c.unprivileged ? as_unprivileged() : "", c.unprivileged ? reachable : PLYSWAP_HEADLESS);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(dialog_heads(run), c.dialogs) << run.errors;
        ASSERT_EQ(run.page.size(), 25u);
        EXPECT_EQ(run.page[24], "");  // ended at the dialog, not at the final wait
        EXPECT_EQ(read_bytes(in), files.input);
        EXPECT_EQ(read_bytes(files.folder / "readonly.ply"), files.older);
        EXPECT_TRUE(std::filesystem::is_directory(sub));
        EXPECT_TRUE(std::filesystem::is_empty(files.folder / "locked"));
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Read after the runs: the unprivileged ones could not have read it, and
    // its owner reads it once it is open to its owner again.
    ASSERT_EQ(::chmod((files.folder / "sealed.ply").c_str(), 0600), 0);
    EXPECT_EQ(read_bytes(files.folder / "sealed.ply"), files.older);
}

TEST(FileNames, AcceptedNamesReachTheFileTheyName) {
    const NameFixture files;
    const std::string& folder = files.folder.path();
    // A copy of the program in the folder: relative names are taken from
    // the program's folder, so "COM0:" lands here.
    const std::string program = files.folder / "plyswap-headless";
    std::filesystem::copy_file(PLYSWAP_HEADLESS, program);
    write_bytes(folder + "/in file.ply ", files.input);
    struct Case {
        std::string name;
        std::string in;   // as typed
        std::string out;  // as typed
        std::string written;
    };
    const std::vector<Case> cases = {
        {"blanks kept in the input name, trimmed from the output name", folder + "/in file.ply ",
         "   " + folder + "/out file.ply   ", folder + "/out file.ply"},
        {"backslashes as folder separators", folder + "\\in.ply", folder + "\\sub\\out.ply",
         folder + "/sub/out.ply"},
        {"names of 255 bytes", name_of_length(folder, "in.ply", 255),
         name_of_length(folder, "out255.ply", 255), folder + "/out255.ply"},
        {"COM0: is an ordinary name", folder + "/in.ply", "COM0:", folder + "/COM0:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.in.size(), 255u);
        ASSERT_LE(c.out.size(), 255u);
        const auto run = run_headless(
            type_line(typed(c.in)) + type_line(typed(c.out)) + "wait Press any key\nkey space\n",
            "", program);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.dialogs.empty()) << run.errors;
        ASSERT_EQ(run.page.size(), 25u);
        EXPECT_EQ(run.page[24], press_any_key);
        EXPECT_EQ(read_bytes(c.written), files.converted);
        EXPECT_EQ(read_bytes(folder + "/in.ply"), files.input);
    }
    // The output's blanks went; nothing was made under the untrimmed name.
    EXPECT_FALSE(std::filesystem::exists(folder + "/out file.ply   "));
}

TEST(FileNames, TheInputNameIsTakenWithItsTrailingBlank) {
    const NameFixture files;
    const std::string out = files.folder / "out.ply";
    // "in.ply " is another file than "in.ply": it is created empty.
    const auto run = run_headless(type_line((files.folder / "in.ply") + " ") + type_line(out) +
                                  "wait Press any key\nkey space\n");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.page.size(), 25u);
    EXPECT_EQ(run.page[14], "Can not read this type of file");
    EXPECT_EQ(run.page[15], "Input file is empty");
    EXPECT_TRUE(std::filesystem::exists((files.folder / "in.ply") + " "));
    EXPECT_EQ(read_bytes(files.folder / "in.ply"), files.input);
}

}  // namespace
}  // namespace plyswap::testing
