#include "window/support/headless_page.h"

#include <sstream>
#include <stdexcept>

namespace plyswap::window_test {

HeadlessPage headless_page(const std::string& script, milliseconds within) {
    const std::vector<std::string> command = {PLYSWAP_HEADLESS};
    CommandResult run = run_command(command, "", within, script);
    if (run.timed_out) {
        throw std::runtime_error(run.describe(command));
    }
    HeadlessPage page{run.status, {}, std::move(run.err)};
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        page.rows.push_back(line);
    }
    while (!page.rows.empty() && page.rows.back().empty()) {
        page.rows.pop_back();
    }
    return page;
}

}  // namespace plyswap::window_test
