#include "app/convert/quiet_engine.h"

#include <cstdlib>

#include "files/channels.h"
#include "platform/system_clock.h"
#include "runtime/runtime.h"

namespace plyswap::app::convert {

namespace {

// Thrown where the engine would hold its thread for good.
struct Stopped {};

// Nobody answers: every question is declined.
class NoBox final : public platform::MessageBox {
public:
    platform::BoxAnswer show(const std::string&, const std::string&,
                             platform::BoxButtons) override {
        return platform::BoxAnswer::no;
    }
};

// The engine's end, whether by a declined error or a critical one, unwinds
// back to the command instead of parking or ending the process.
class UnwindingProcess final : public platform::ProcessControl {
public:
    [[noreturn]] void exit_process(int) override { throw Stopped{}; }
    [[noreturn]] void park_forever() override { throw Stopped{}; }
};

}  // namespace

EngineOutcome run_quiet_engine(JobFiles& files, std::optional<conversion::ByteOrder> output_order) {
    NoBox box;
    platform::SystemClock clock;
    UnwindingProcess process;
    runtime::Runtime runtime(box, clock, process);
    // A stop is asked for from the start: the statement check that meets the
    // first error halts there, before any dialog.
    runtime.flags().stop_request.store(true);
    files::Channels channels(files, runtime);
    conversion::ConversionState state;
    state.in_name = JobFiles::input_name;
    state.out_name = JobFiles::output_name;
    conversion::ConversionOptions options;
    options.output_order = output_order;

    EngineOutcome outcome;
    try {
        conversion::open_conversion_files(state, channels, runtime);
        outcome.report = conversion::run_conversion(state, channels, runtime, options);
    } catch (const Stopped&) {
        outcome.stopped = true;
    }
    return outcome;
}

}  // namespace plyswap::app::convert
