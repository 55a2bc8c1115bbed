// Runs a piece of a test as an ordinary user. Tests and CI run as root, and
// root ignores permission bits; a refusal for lack of permission can only be
// seen from an unprivileged process.
#pragma once

#include <functional>
#include <string>

namespace plyswap::testing {

// The user id (and group id) the child takes when started as root.
inline constexpr unsigned unprivileged_id = 65534;

// A copy of the program at `program`, made in `folder` (one the ordinary
// user may enter): the build folder may lie where that user cannot reach,
// such as a home folder of mode 700. Returns the copy's path, or, in
// `why_not`, why the ordinary user cannot run it there.
std::string reachable_copy(const std::string& program, const std::string& folder,
                           std::string& why_not);

// Runs `body` in a forked child that, when started as root, first drops to
// the unprivileged user. Returns the text `body` returned, or a description
// of how the child failed. The body must not use test assertions: it runs in
// another process and reports through its result.
std::string run_unprivileged(const std::function<std::string()>& body);

}  // namespace plyswap::testing
