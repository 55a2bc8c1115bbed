// The conversion engine run without anyone to ask: the first failing
// transfer stops the conversion where it is (no dialog, no retry), and the
// command reports it from what the files noted.
#pragma once

#include <optional>

#include "app/convert/job_files.h"
#include "conversion/conversion_options.h"
#include "conversion/conversion_run.h"

namespace plyswap::app::convert {

struct EngineOutcome {
    bool stopped = false;  // a transfer failed and the conversion went no further
    conversion::ConversionReport report;
};

EngineOutcome run_quiet_engine(JobFiles& files, std::optional<conversion::ByteOrder> output_order);

}  // namespace plyswap::app::convert
