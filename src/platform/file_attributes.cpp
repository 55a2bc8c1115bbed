#include "platform/file_attributes.h"

#include <attr/error_context.h>
#include <attr/libattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace plyswap::platform {

namespace {

constexpr const char* access_acl = "system.posix_acl_access";

// Keeps the attribute library's first complaint, with the system's reason.
// The context comes first, so the library's pointer to it is one to this.
struct FirstComplaint {
    error_context context{};
    std::string* text = nullptr;
};

extern "C" void note_complaint(error_context* context, const char* format, ...) {
    const int error = errno;
    std::string& text = *reinterpret_cast<FirstComplaint*>(context)->text;
    if (!text.empty()) {
        return;
    }
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    text = buffer;
    if (error != 0) {
        text += std::string(": ") + std::strerror(error);
    }
}

// Every attribute the system's list does not say to skip, the ACLs among
// them: the library's own default leaves those to a copy of permissions.
extern "C" int copy_with_permissions(const char* name, error_context* context) {
    return ::attr_copy_action(name, context) == ATTR_ACTION_SKIP ? 0 : 1;
}

}  // namespace

std::string carry_attributes(int descriptor, const std::string& path, const std::string& original) {
    struct stat info {};
    if (::stat(original.c_str(), &info) != 0) {
        return std::string("reading its attributes: ") + std::strerror(errno);
    }
    // Owner and group first: changing them clears set-id bits, which the
    // mode then restores. Only a privileged user may give a file away; the
    // group must stay, or another group's members would gain its access.
    if (::fchown(descriptor, info.st_uid, info.st_gid) != 0 &&
        ::fchown(descriptor, static_cast<uid_t>(-1), info.st_gid) != 0) {
        return std::string("giving the new file the old one's group: ") + std::strerror(errno);
    }
    // An ACL the new file took from its folder's default is not the old
    // file's: gone before the old file's own are copied.
    if (::fremovexattr(descriptor, access_acl) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return std::string("clearing the new file's ACL: ") + std::strerror(errno);
    }
    if (::fchmod(descriptor, info.st_mode & 07777) != 0) {
        return std::string("setting the permissions of the new file: ") + std::strerror(errno);
    }
    std::string text;
    FirstComplaint complaint{{}, &text};
    complaint.context.error = note_complaint;
    if (::attr_copy_file(original.c_str(), path.c_str(), copy_with_permissions,
                         &complaint.context) != 0) {
        if (text.empty()) {
            text = std::strerror(errno);
        }
        return "carrying over its extended attributes or ACLs: " + text;
    }
    return {};
}

}  // namespace plyswap::platform
