// Replacing a file all at once: the new content is written to a temporary
// file of a short, unpredictable name in the same folder, which is renamed
// over the file only when it is complete, so the file is either all new or
// exactly as it was. The temporary file is removed if the process is
// interrupted at any moment after its name was chosen. Everything is done
// relative to the folder's descriptor, so a path as long as the system
// accepts for the file works, however long the temporary's would be.
// Failures carry the system's error number.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/descriptor.h"
#include "platform/file.h"

namespace plyswap::platform {

// Temporary files are named this, then six random letters and digits:
// ".plyswap-k3Xq9Z". A process killed outright may leave one behind.
inline constexpr const char* temporary_prefix = ".plyswap-";

// The calls that put a finished file in place, one by one, so a test can
// see their order: the file's bytes to the disk, the rename in its folder
// (refusing to replace anything, for a new file), the folder's entry to the
// disk. Each returns 0 or -1 with errno set, as the system's calls do.
struct ReplacementCalls {
    std::function<int(int file)> sync_file;
    std::function<int(int folder, const char* from, const char* to, bool no_replace)> rename;
    std::function<int(int folder)> sync_folder;
};

// The system's own.
const ReplacementCalls& system_replacement_calls();

struct Replacement {
    int error = 0;  // errno value; 0 when done
    // The name no longer led to the file the conversion began with (or, for
    // a new file, something took the name): nothing was renamed.
    bool target_changed = false;
};

class TemporaryFile {
public:
    // Creates a new file in `folder`. For a file that will replace another
    // it is readable and writable by its owner only, until it takes that
    // file's attributes; a new file gets the mode any new file would get
    // there (0666 less the umask, or the folder's default ACL).
    TemporaryFile(const std::string& folder, bool replaces,
                  const ReplacementCalls& calls = system_replacement_calls());
    // Removes the file unless it took its target's place.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // -1 when it could not be created; then error() says why.
    int descriptor() const { return descriptor_; }
    int error() const { return error_; }
    // Its name in the folder, and the folder's path joined to it (for
    // messages; the file is never reached through it).
    const std::string& name() const { return name_; }
    std::string path() const;

    // Writes the file's bytes to the disk when `sync` (a file replaced: a
    // crash then leaves the old content or the new, never an empty file),
    // then, if the name `target` in the folder still leads to `expected`
    // (a regular file, not a link), or to nothing when no file is
    // expected, renames the file to it and writes the folder's new entry
    // to the disk. On a failure, or a changed target, the file is still
    // there, and removed with this object.
    Replacement replace(const std::string& target, const std::optional<FileIdentity>& expected,
                        bool sync);

    // The descriptor of the folder it is made in.
    int folder() const { return folder_.get(); }

private:
    const ReplacementCalls& calls_;
    Descriptor folder_;
    std::string folder_path_;
    bool folder_readable_ = false;  // open for reading, so it can be synced
    int descriptor_ = -1;
    int error_ = 0;
    std::string name_;
    bool kept_ = false;
};

}  // namespace plyswap::platform
