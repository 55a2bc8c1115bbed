// The command's exit statuses, and which of two is the more severe: with
// several files the command ends with the most severe of theirs.
#pragma once

namespace plyswap::cli {

enum Status : int {
    converted = 0,  // or already in the encoding asked for
    refused = 1,    // not a file the tool converts: nothing written
    usage = 2,
    failed = 3,  // a file could not be opened, read, written or replaced
    warned = 4,  // converted, with a warning
};

// From the most severe down: a failure, a refusal, a warning, success.
inline int severity(Status status) {
    switch (status) {
        case failed:
            return 4;
        case refused:
            return 3;
        case warned:
            return 2;
        case usage:
            return 5;
        case converted:
            break;
    }
    return 0;
}

inline Status more_severe(Status a, Status b) {
    return severity(b) > severity(a) ? b : a;
}

}  // namespace plyswap::cli
