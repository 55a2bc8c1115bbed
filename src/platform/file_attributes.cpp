#include "platform/file_attributes.h"

#include <attr/error_context.h>
#include <attr/libattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace plyswap::platform {

namespace {

constexpr const char* access_acl = "system.posix_acl_access";

std::string failed(const std::string& doing) {
    return doing + ": " + std::strerror(errno);
}

// The original's attribute names and values, through its descriptor, or
// through its name (never following a link) when it is not open for reading.
class AttributeReader {
public:
    explicit AttributeReader(const AttributeSource& source) : source_(source) {}

    // NUL-separated names; false, with errno, when they cannot be listed.
    bool names(std::vector<char>& list) const {
        for (;;) {
            const ssize_t size = source_.readable ? ::flistxattr(source_.descriptor, nullptr, 0)
                                                  : ::llistxattr(source_.path.c_str(), nullptr, 0);
            if (size < 0) {
                return errno == ENOTSUP && (list.clear(), true);
            }
            list.resize(static_cast<std::size_t>(size));
            const ssize_t got = size == 0 ? 0
                                : source_.readable
                                    ? ::flistxattr(source_.descriptor, list.data(), list.size())
                                    : ::llistxattr(source_.path.c_str(), list.data(), list.size());
            if (got >= 0) {
                list.resize(static_cast<std::size_t>(got));
                return true;
            }
            if (errno != ERANGE) {  // ERANGE: the list grew meanwhile
                return false;
            }
        }
    }

    bool value(const char* name, std::vector<char>& bytes) const {
        for (;;) {
            const ssize_t size = source_.readable
                                     ? ::fgetxattr(source_.descriptor, name, nullptr, 0)
                                     : ::lgetxattr(source_.path.c_str(), name, nullptr, 0);
            if (size < 0) {
                return false;
            }
            bytes.resize(static_cast<std::size_t>(size));
            const ssize_t got =
                size == 0 ? 0
                : source_.readable
                    ? ::fgetxattr(source_.descriptor, name, bytes.data(), bytes.size())
                    : ::lgetxattr(source_.path.c_str(), name, bytes.data(), bytes.size());
            if (got >= 0) {
                bytes.resize(static_cast<std::size_t>(got));
                return true;
            }
            if (errno != ERANGE) {
                return false;
            }
        }
    }

private:
    const AttributeSource& source_;
};

// Whether the system's list says to leave an attribute; the ACLs are
// carried, though the library's own default leaves them to a copy of
// permissions.
bool left_by_the_system(const char* name) {
    error_context quiet{};
    return ::attr_copy_action(name, &quiet) == ATTR_ACTION_SKIP;
}

}  // namespace

std::string carry_attributes(int descriptor, const AttributeSource& original) {
    struct stat info {};
    if (::fstat(original.descriptor, &info) != 0) {
        return failed("reading its attributes");
    }
    // Owner and group first: changing them clears set-id bits, which the
    // mode then restores. Only a privileged user may give a file away; the
    // group must stay, or another group's members would gain its access.
    if (::fchown(descriptor, info.st_uid, info.st_gid) != 0 &&
        ::fchown(descriptor, static_cast<uid_t>(-1), info.st_gid) != 0) {
        return failed("giving the new file the old one's group");
    }
    // An ACL the new file took from its folder's default is not the old
    // file's: gone before the old file's own are copied.
    if (::fremovexattr(descriptor, access_acl) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return failed("clearing the new file's ACL");
    }
    if (::fchmod(descriptor, info.st_mode & 07777) != 0) {
        return failed("setting the permissions of the new file");
    }
    const AttributeReader reader(original);
    std::vector<char> names;
    if (!reader.names(names)) {
        return failed("carrying over its extended attributes or ACLs: listing them");
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        if (left_by_the_system(name)) {
            continue;
        }
        if (!reader.value(name, value)) {
            if (errno == ENODATA) {
                continue;  // removed since it was listed
            }
            return failed("carrying over its extended attributes or ACLs: getting " +
                          std::string(name));
        }
        if (::fsetxattr(descriptor, name, value.data(), value.size(), 0) != 0) {
            return failed("carrying over its extended attributes or ACLs: setting " +
                          std::string(name));
        }
    }
    return {};
}

}  // namespace plyswap::platform
