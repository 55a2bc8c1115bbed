/*
 * Carries an output from its name to its finished file. examine settles the target or returns the
 * line that refuses it, open_temporary makes a temporary file in the target's folder, the bytes go
 * to descriptor(), and put_in_place swaps the new file in. These steps share target_ and
 * temporary_, so they must run in that order. An empty result means success.
 */
#include "cli/output_place.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_attributes.h"

namespace plyswap::cli {

std::optional<std::string> OutputPlace::examine(const std::string& name, bool in_place,
                                                const std::string& shown) {
    if (in_place) {
        target_ = platform::examine_output(name);
        // Stricter than the check further down, which turns away only the refused kind: in place
        // there must already be a regular file to read.
        if (target_.kind != platform::OutputKind::regular) {
            return shown + ": " +
                   (target_.error != 0
                        ? std::string(std::strerror(target_.error))
                        : "is " + target_.refusal + "; --in-place converts regular files only");
        }
        if (!target_.readable) {
            return shown + ": " + std::strerror(EACCES);
        }
        return std::nullopt;
    }
    if (name == "-") {
        to_standard_output_ = true;
        return std::nullopt;
    }
    target_ = platform::examine_output(name);
    if (target_.kind == platform::OutputKind::refused) {
        if (target_.error != 0) {
            return shown + ": " + std::strerror(target_.error);
        }
        return shown + ": is " + target_.refusal +
               "; only a regular file is replaced, and it was left as it is";
    }
    return std::nullopt;
}

std::optional<std::string> OutputPlace::open_temporary(const std::string& shown) {
    // temporary_ stays empty here, which is how descriptor() and put_in_place later recognise
    // standard output.
    if (to_standard_output_) {
        return std::nullopt;
    }
    temporary_.emplace(target_.folder, target_.kind == platform::OutputKind::regular);
    if (temporary_->descriptor() < 0) {
        return shown +
               ": creating a temporary file in its folder: " + std::strerror(temporary_->error());
    }
    return std::nullopt;
}

int OutputPlace::descriptor() const {
    // Also yields standard output before open_temporary has run, so a file output needs its
    // temporary file first.
    return temporary_ ? temporary_->descriptor() : STDOUT_FILENO;
}

std::optional<std::string> OutputPlace::put_in_place(const std::string& shown,
                                                     const std::function<void()>& before) {
    if (!temporary_) {
        return std::nullopt;
    }
    if (before) {
        before();
    }
    // Attributes are carried before the swap, so a failure there returns with the old file still
    // in place. Without a regular file, expected stays empty.
    const bool replaces = target_.kind == platform::OutputKind::regular;
    std::optional<platform::FileIdentity> expected;
    if (replaces) {
        // Taken from the file as it was opened, not from whatever its name
        // leads to now.
        const std::string problem = platform::carry_attributes(
            temporary_->descriptor(), {target_.file.get(), target_.readable, target_.path});
        if (!problem.empty()) {
            return shown + ": " + problem + "; left as it was";
        }
        expected = target_.identity;
    }
    const platform::Replacement replaced = temporary_->replace(target_.name, expected, replaces);
    if (replaced.target_changed) {
        return shown +
               ": changed during the conversion; the new file was not put in its place, and it "
               "was left as it is now";
    }
    if (replaced.error != 0) {
        return shown + ": replacing it with the new file: " + std::strerror(replaced.error);
    }
    return std::nullopt;
}

platform::FileIdentity OutputPlace::new_identity() const {
    return platform::identity_of(descriptor());
}

}  // namespace plyswap::cli
