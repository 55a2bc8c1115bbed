// Where a job's output goes, all or nothing: standard output, or a temporary
// file beside the output that takes its place only once complete, with the
// replaced file's attributes (taken from the file as it was opened) and only
// while the output's name still leads where it did.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/file_kinds.h"
#include "platform/file_replacement.h"

namespace plyswap::cli {

class OutputPlace {
public:
    // Looks at OUTPUT ("-" for standard output), or at the file converted in
    // place, before anything is read. The line that says why not, when the
    // name cannot take an output.
    std::optional<std::string> examine(const std::string& name, bool in_place,
                                       const std::string& shown);
    // The temporary file made beside the output (none for standard output).
    std::optional<std::string> open_temporary(const std::string& shown);

    bool to_standard_output() const { return to_standard_output_; }
    // Where the bytes are written.
    int descriptor() const;
    // The output examined; in place, the file, open for reading.
    const platform::OutputTarget& target() const { return target_; }

    // Puts the temporary file in the output's place; the line that says why
    // not. `before` is called first (a test's seam).
    std::optional<std::string> put_in_place(const std::string& shown,
                                            const std::function<void()>& before);
    // The file now at the output's name.
    platform::FileIdentity new_identity() const;

private:
    bool to_standard_output_ = false;
    platform::OutputTarget target_;
    std::optional<platform::TemporaryFile> temporary_;
};

}  // namespace plyswap::cli
