// The file interface on POSIX: open, pread, pwrite, close. One system call
// per transfer and no buffer, so a written byte is in the file when the call
// returns.
#pragma once

#include "platform/file.h"

namespace plyswap::platform {

class PosixFileSystem final : public FileSystem {
public:
    OpenResult open(const std::string& name, FileAccess access) override;
};

// A handle over a descriptor already open, which it closes when destroyed.
std::unique_ptr<FileHandle> posix_file_handle(int descriptor);

}  // namespace plyswap::platform
