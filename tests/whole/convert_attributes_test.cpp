// plyswap-convert and a replaced file's attributes: ACL entries and
// extended attributes carried over, in place and when OUTPUT is replaced,
// and a file left exactly as it was, rather than given more access, when
// an ordinary user cannot carry over its group or an attribute.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "support/convert_run.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

namespace plyswap::testing {
namespace {

const std::string access_acl = "system.posix_acl_access";

// An attribute's raw value; nothing when the file has none of that name.
std::optional<std::string> attribute(const std::string& path, const std::string& name) {
    char value[4096];
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
    if (size < 0) {
        return std::nullopt;
    }
    return std::string(value, static_cast<std::size_t>(size));
}

// Why this file system cannot hold the attributes these tests set, if so.
std::string attribute_support(const std::string& path) {
    if (::setxattr(path.c_str(), "user.probe", "1", 1, 0) != 0) {
        return std::string("no user extended attributes here: ") + std::strerror(errno);
    }
    ::removexattr(path.c_str(), "user.probe");
    return {};
}

void run_tool(const std::vector<std::string>& arguments) {
    const CommandResult result = run_command_line(arguments);
    ASSERT_EQ(result.status, 0) << arguments[0] << ": " << result.err;
}

struct Facts {
    std::uint64_t inode;
    mode_t mode;
    uid_t owner;
    gid_t group;
    bool operator==(const Facts&) const = default;
};

Facts facts_of(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {info.st_ino, info.st_mode, info.st_uid, info.st_gid};
}

TEST(ConvertAttributes, AclAndExtendedAttributesAreCarriedOver) {
    TempFolder folder;
    const Bytes big = encode_ply(sample_mesh(4, 3), ByteOrder::big);
    const Bytes little = encode_ply(sample_mesh(4, 3), ByteOrder::little);
    const std::string in = folder / "in.ply";
    const std::string out = folder / "out.ply";
    write_bytes(in, big);
    if (const std::string why_not = attribute_support(in); !why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string target;  // the file replaced
    };
    for (const Case& c :
         {Case{"in place", {"--in-place", in}, in}, Case{"replacing OUTPUT", {in, out}, out}}) {
        SCOPED_TRACE(c.name);
        write_bytes(in, big);
        if (c.target == out) {
            write_file(out, "an older output");
        }
        // The owning group has no access; the named user's entry widens the
        // mask, which the mode's group bits then show.
        ASSERT_EQ(::chmod(c.target.c_str(), 0600), 0);
        run_tool({"/usr/bin/setfacl", "-m", "u:nobody:rw", c.target});
        run_tool({"/usr/bin/setfattr", "-n", "user.note", "-v", "scanned twice", c.target});
        const mode_t mode = facts_of(c.target).mode;
        const std::optional<std::string> acl = attribute(c.target, access_acl);
        ASSERT_TRUE(acl.has_value());
        ASSERT_EQ(mode & 0777, 0660u);

        const CommandResult result = run_convert(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_bytes(c.target), little);
        EXPECT_EQ(facts_of(c.target).mode, mode);
        EXPECT_EQ(attribute(c.target, access_acl), acl);
        EXPECT_EQ(attribute(c.target, "user.note"), "scanned twice");
        const CommandResult listed = run_command_line({"/usr/bin/getfacl", "-c", c.target});
        EXPECT_TRUE(contains(listed.out, "user:nobody:rw-\ngroup::---\nmask::rw-\n")) << listed.out;
    }
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
}

// The bits above the permissions, set-user-id, set-group-id and sticky,
// are kept as the others are, in place and when OUTPUT is replaced.
TEST(ConvertAttributes, SetIdAndStickyBitsAreKept) {
    TempFolder folder;
    const Bytes big = encode_ply(sample_mesh(4, 3), ByteOrder::big);
    const Bytes little = encode_ply(sample_mesh(4, 3), ByteOrder::little);
    const std::string in = folder / "in.ply";
    const std::string file = folder / "file.ply";
    write_bytes(in, big);
    for (const mode_t mode : {mode_t{04755}, mode_t{02775}, mode_t{01777}, mode_t{06750}}) {
        for (const bool in_place : {true, false}) {
            SCOPED_TRACE(std::to_string(mode) + (in_place ? " in place" : " replacing OUTPUT"));
            write_bytes(file, big);
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
            if ((facts_of(file).mode & 07777) != mode) {
                continue;  // the system did not let this user set them
            }
            const CommandResult result =
                run_convert(in_place ? std::vector<std::string>{"--in-place", file}
                                     : std::vector<std::string>{in, file});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(read_bytes(file), little);
            EXPECT_EQ(facts_of(file).mode & 07777, mode);
        }
    }
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
}

TEST(ConvertAttributes, WhatAnOrdinaryUserCannotCarryOverLeavesTheFileAsItWas) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the files are set up by root for an ordinary user";
    }
    TempFolder folder(true);
    const Bytes big = encode_ply(sample_mesh(4, 3), ByteOrder::big);
    const std::string file = folder / "scan.ply";
    write_bytes(file, big);
    if (const std::string why_not = attribute_support(file); !why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    std::string why_not;
    const std::string command = reachable_copy(convert_command, folder.path(), why_not);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    constexpr gid_t foreign_group = 4321;
    struct Case {
        const char* name;
        gid_t group;
        bool capability;  // set by root, which only a privileged user may set
        std::string says;
    };
    for (const Case& c :
         {Case{"a capability", unprivileged_id, true,
               "carrying over its extended attributes or ACLs"},
          Case{"a group the user is not in", foreign_group, false,
               "giving the new file the old one's group: Operation not permitted"}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        write_bytes(file, big);
        // The user's own file, writable by the user, in a folder open to all.
        ASSERT_EQ(::chown(file.c_str(), unprivileged_id, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
        if (c.capability) {
            run_tool({"/usr/bin/setfattr", "-n", "security.capability", "-v",
                      "0sAQAAAgAgAAAAAAAAAAAAAAAAAAA=", file});
        }
        const Facts before = facts_of(file);
        const std::optional<std::string> capability = attribute(file, "security.capability");
        ASSERT_EQ(capability.has_value(), c.capability);

        const std::string outcome = run_unprivileged([&] {
            const CommandResult result = run_command_line({command, "--in-place", file});
            return std::to_string(result.status) + " " + result.err;
        });
        EXPECT_TRUE(outcome.starts_with("3 plyswap-convert: " + file + ": " + c.says)) << outcome;
        EXPECT_TRUE(outcome.ends_with("; left as it was\n")) << outcome;
        EXPECT_EQ(read_bytes(file), big);
        EXPECT_TRUE(facts_of(file) == before);
        EXPECT_EQ(attribute(file, "security.capability"), capability);
        EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace plyswap::testing
