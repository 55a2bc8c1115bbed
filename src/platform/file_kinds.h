// What a name given on the command line is, before anything is read or
// written: an input opened for reading (a regular file, or a pipe read as a
// stream), and an output that may be replaced (a regular file, through any
// links) or created, or that must be refused because it is something else.
#pragma once

#include <cstdint>
#include <string>

#include "platform/descriptor.h"
#include "platform/file.h"

namespace plyswap::platform {

struct OpenedInput {
    int descriptor = -1;
    bool regular = false;     // a regular file, not a pipe
    std::uint64_t size = 0;   // a regular file's bytes
    FileIdentity identity{};  // device and inode
    int error = 0;            // errno value when it could not be opened
    std::string refusal;      // what it is, when it is no file to read ("a directory")
};

// Opens a file or a named pipe for reading (a pipe waits for its writer, as
// any reader of one does); never creates it; refuses directories, devices
// and sockets. The descriptor is the caller's to close.
OpenedInput open_input_file(const std::string& path);
// The same facts of a descriptor already open, such as standard input.
OpenedInput describe_input(int descriptor);

enum class OutputKind { absent, regular, refused };

struct OutputTarget {
    OutputKind kind = OutputKind::absent;
    // The file to replace, every link followed; or the name to create.
    std::string path;
    // The folder that holds it, and its name there.
    std::string folder;
    std::string name;
    std::string refusal;  // what the name is, when refused
    int error = 0;        // errno value when the name or its folder cannot be looked at
    // A file to replace, open as it was when looked at (never through a
    // link that took its name later): where its attributes are taken from,
    // and what its name must still lead to when the new file takes its
    // place. Open for reading where that is allowed, else only to be
    // looked at (`readable` false).
    Descriptor file;
    bool readable = false;
    FileIdentity identity{};
};

// Looks at an output name, or a file to convert in place, before anything
// is read: a regular file (or a link to one) may be replaced, and is
// opened without waiting, whatever it became since; an absent name in an
// existing folder may be created; anything else that exists (a directory,
// a device, a FIFO, a socket), a dangling link and a link loop are
// refused without being opened.
OutputTarget examine_output(const std::string& name);

// The device and inode of an open file.
FileIdentity identity_of(int descriptor);

// The folder a path names a file in ("." for a bare name), and the file's
// name in it.
std::string folder_of(const std::string& path);
std::string name_in_folder(const std::string& path);

}  // namespace plyswap::platform
