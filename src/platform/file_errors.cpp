/*
 * Maps errno values onto the few refusals callers tell apart; numbers not listed become other.
 */
#include "platform/file_errors.h"

#include <cerrno>

namespace plyswap::platform {

OpenRefusal classify_open_error(int error_number) {
    switch (error_number) {
        case ENOENT:
        case ENOTDIR:
            return OpenRefusal::missing_folder;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        // A directory counts as an access refusal, not as a missing folder.
        case EISDIR:
        case EAGAIN:
        case EBUSY:
            return OpenRefusal::access;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return OpenRefusal::device_unavailable;
        // The file interface gives this number when it refuses a pipe, socket or device at
        // opening.
        case ESPIPE:
            return OpenRefusal::not_positional;
        default:
            return OpenRefusal::other;
    }
}

TransferRefusal classify_transfer_error(int error_number) {
    switch (error_number) {
        case EINVAL:
        case EOVERFLOW:
        // Here the same number means the offset was refused, so it joins the positioning errors.
        case ESPIPE:
            return TransferRefusal::positioning;
        case EACCES:
        case EPERM:
        case EAGAIN:
            return TransferRefusal::access;
        default:
            return TransferRefusal::other;
    }
}

}  // namespace plyswap::platform
