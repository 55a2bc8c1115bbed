// Replacing a file all at once: the new content is written to a temporary
// file of a short, unpredictable name in the same folder, which is renamed
// over the file only when it is complete, so the file is either all new or
// exactly as it was. The temporary file is removed if the process is
// interrupted at any moment after its name was chosen. Failures carry the
// system's error number.
#pragma once

#include <string>

namespace plyswap::platform {

// Temporary files are named this, then six random letters and digits:
// ".plyswap-k3Xq9Z". A process killed outright may leave one behind.
inline constexpr const char* temporary_prefix = ".plyswap-";

class TemporaryFile {
public:
    // Creates a new file in `folder`. For a file that will replace another
    // it is readable and writable by its owner only, until it takes that
    // file's attributes; a new file gets the mode any new file would get
    // there (0666 less the umask, or the folder's default ACL).
    TemporaryFile(const std::string& folder, bool replaces);
    // Removes the file unless it took its target's place.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // -1 when it could not be created; then error() says why.
    int descriptor() const { return descriptor_; }
    int error() const { return error_; }
    const std::string& path() const { return path_; }

    // Writes the file's bytes to the disk when `sync` (a file replaced: a
    // crash then leaves the old content or the new, never an empty file),
    // renames it over `target` and writes the folder's new entry to the
    // disk. Returns an errno value or 0; on a failure the file is still
    // there, and removed with this object.
    int replace(const std::string& target, bool sync);

private:
    int descriptor_ = -1;
    int error_ = 0;
    std::string path_;
    bool kept_ = false;
};

}  // namespace plyswap::platform
