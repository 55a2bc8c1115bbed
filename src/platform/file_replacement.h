// Replacing a file all at once: the new content is written to a temporary
// file of an unpredictable name in the same folder, which is renamed over the
// file only when it is complete, so the file is either all new or exactly as
// it was. Failures carry the system's error number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plyswap::platform {

struct Opened {
    int descriptor = -1;
    int error = 0;  // errno value when the descriptor is -1
};

// Opens an existing regular file for reading only: never creates it, and
// refuses a directory (EISDIR) and a pipe, socket or device (ESPIPE).
Opened open_existing_file(const std::string& path);

// The file a path names after following every symbolic link, for a path
// that exists; the path itself otherwise.
std::string resolved_path(const std::string& path);

// A new temporary file beside `target`, in the same folder, readable and
// writable by its owner only; its path goes to `temporary`.
Opened create_temporary_beside(const std::string& target, std::string& temporary);

// Gives the temporary file the permission bits, owner and group of
// `target` when it exists (owner and group where the system allows), else
// the bits a new file gets (0666 less the umask). Returns an errno value or 0.
int take_attributes(int temporary_descriptor, const std::string& target);

// Writes the temporary file's bytes to the disk, renames it over `target`
// and writes the folder's new entry to the disk. `sync` asks for the first
// and last step: for a file that replaces another, so that a crash leaves
// the old content or the new, never an empty file. Returns an errno value
// or 0; on a failure the temporary file is still there.
int replace_with(int temporary_descriptor, const std::string& temporary, const std::string& target,
                 bool sync);

// Copies every byte of `from` to `to`, from the start of each. Returns an
// errno value or 0.
int copy_contents(int from, int to);

// The size of an open file in bytes; 0 when it cannot tell.
std::uint64_t size_of(int descriptor);

// A second descriptor of the same open file, or -1.
int duplicate_descriptor(int descriptor);

// Removes a file, ignoring any failure.
void remove_file(const std::string& path);
void close_file(int descriptor);

// Whether a path names something (a file, a link, anything).
bool exists(const std::string& path);

}  // namespace plyswap::platform
