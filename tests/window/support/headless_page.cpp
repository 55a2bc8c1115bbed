#include "window/support/headless_page.h"

#include "support/headless_run.h"

namespace plyswap::window_test {

HeadlessPage headless_page(const std::string& script) {
    plyswap::testing::HeadlessResult run = plyswap::testing::run_headless(script);
    // A run that did not exit (killed by a signal) reports -1.
    HeadlessPage page{run.status >= 0 ? exited_with(run.status) : ExitStatus{}, std::move(run.page),
                      std::move(run.errors)};
    while (!page.rows.empty() && page.rows.back().empty()) {
        page.rows.pop_back();
    }
    return page;
}

}  // namespace plyswap::window_test
