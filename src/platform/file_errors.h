// Sorts the system's error numbers into the classes the error codes follow.
#pragma once

namespace plyswap::platform {

enum class OpenRefusal {
    missing_folder,      // a folder on the path does not exist
    access,              // permission, read-only medium, lock or sharing conflict, a directory
    device_unavailable,  // a missing or unready device
    not_positional,      // a pipe, socket or device: no bytes at positions to read and write
    other,
};

enum class TransferRefusal {
    positioning,  // the offset itself was refused
    access,       // permission or lock
    other,
};

OpenRefusal classify_open_error(int error_number);
TransferRefusal classify_transfer_error(int error_number);

}  // namespace plyswap::platform
