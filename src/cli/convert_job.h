// One file of the command line, all or nothing: the output's kind checked
// and the input opened before anything is read, the result written to a
// temporary file beside the output and put in its place only when the
// conversion succeeded (or streamed to standard output), so the output is
// either the whole new file or exactly what it was. A replaced file, and a
// file converted in place, keeps its permission bits, owner, group,
// extended attributes and ACLs, taken from the file as it was opened; a
// symbolic link stays a link to the converted file; and if the name no
// longer leads to that file when the new one is to take its place, nothing
// is replaced.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/exit_status.h"
#include "ply/header_reader.h"
#include "ply/reshape_plan.h"

namespace plyswap::cli {

struct JobRequest {
    std::string input;   // as typed; "-" for standard input
    std::string output;  // as typed; "-" for standard output; unused in place
    bool in_place = false;
    std::optional<ply::Encoding> to;
    bool show_progress = false;
    // What the output holds of the input, its header written plain, floats
    // of text as doubles read them.
    ply::ReshapeRequest reshape;
    bool plain_header = false;
    bool float_as_double = false;
    // Each fault the file can be mended of mended (repair_plan.h).
    bool repair = false;
    // For a merge: the inputs, files each, into `output` (`input` unused).
    std::vector<std::string> merged;
};

struct JobResult {
    Status status = converted;
    // Lines for standard error, each to follow the program's name.
    std::vector<std::string> lines;
    std::string summary;  // for a terminal; empty when there is none
};

// What a test may do at a set moment of every conversion, as another
// process might do it then.
struct JobHooks {
    // After the records are written, before the new file takes its place.
    std::function<void()> before_replacing;
    // Once the first bytes of a body read in place have been seen.
    std::function<void()> after_first_view = nullptr;
};

class Jobs {
public:
    explicit Jobs(JobHooks hooks = {}) : hooks_(std::move(hooks)) {}

    // A file whose conversion runs out of memory fails like one that cannot
    // be written: a message, and the output as it was.
    JobResult convert(const JobRequest& request);

private:
    JobResult convert_file(const JobRequest& request);
    // A merge of request.merged into request.output (merge_job.cpp).
    JobResult merge_files(const JobRequest& request);

    JobHooks hooks_;

    // Files converted in place so far, by device and inode: a file named
    // twice, through any path or link, is converted once.
    std::set<std::pair<std::uint64_t, std::uint64_t>> done_in_place_;
};

}  // namespace plyswap::cli
