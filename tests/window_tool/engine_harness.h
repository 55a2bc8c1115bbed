// Runs the conversion engine over in-memory files with scripted dialogs.
#pragma once

#include <string>
#include <vector>

#include "files/channels.h"
#include "support/fake_platform.h"
#include "support/memory_file_system.h"
#include "support/ply_fixture.h"
#include "window_tool/conversion_run.h"

namespace plyswap::testing {

struct EngineHarness {
    TestRuntime test;
    MemoryFileSystem fs;
    files::Channels channels{fs, test.runtime};
    window_tool::ConversionState state;
    window_tool::ConversionOptions options;

    // Opens in_name and out_name and converts; the input file is set first.
    window_tool::ConversionReport convert(const Bytes& input, const std::string& in_name = "in.ply",
                                          const std::string& out_name = "out.ply") {
        fs.set_file(in_name, input);
        return convert_names(in_name, out_name);
    }

    window_tool::ConversionReport convert_names(const std::string& in_name,
                                                const std::string& out_name) {
        state.in_name = in_name;
        state.out_name = out_name;
        window_tool::open_conversion_files(state, channels, test.runtime);
        return window_tool::run_conversion(state, channels, test.runtime, options);
    }

    Bytes output(const std::string& name = "out.ply") const { return fs.file(name); }

    // Every dialog shown so far, as "caption|text".
    std::vector<std::string> dialogs() const {
        std::vector<std::string> shown;
        for (const auto& box : test.box.shown()) {
            shown.push_back(box.caption + "|" + box.text);
        }
        return shown;
    }

    // The byte cells the conversion left, then the index count and the byte
    // code: where a run stood when it stopped.
    std::vector<int> cells() const {
        return {state.cell_1.byte(),
                state.cell_2.byte(),
                state.cell_3.byte(),
                state.cell_4.byte(),
                static_cast<int>(state.index_count),
                static_cast<int>(state.byte_code)};
    }
};

inline std::vector<std::string> rows_of(const window_tool::ConversionReport& report) {
    return {report.rows.begin(), report.rows.end()};
}

}  // namespace plyswap::testing
