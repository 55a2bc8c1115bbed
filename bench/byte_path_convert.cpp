// plyswap_byte_path_convert: converts one file with the engine moving every
// byte through the channels one call at a time, for the throughput
// benchmark (bench/throughput.sh) to time that path on the real file system.
//
//   plyswap_byte_path_convert INPUT OUTPUT
//
// No console: any dialog is printed to standard error and answered No, and
// any row the conversion reports goes to standard error too. Exits 0 only
// when the records were copied with nothing to report.
#include <cstdio>
#include <string>

#include "files/channels.h"
#include "platform/posix_file.h"
#include "support/fake_platform.h"
#include "window_tool/conversion_run.h"

namespace {

using namespace plyswap;

// True when the conversion ran to the end without a dialog or a row.
bool convert(const std::string& in_name, const std::string& out_name) {
    testing::TestRuntime test;
    test.box.set_echo_to_stderr(true);
    test.box.set_default_answer(platform::BoxAnswer::no);
    platform::PosixFileSystem file_system;
    files::Channels channels(file_system, test.runtime);
    window_tool::ConversionState state;
    state.in_name = in_name;
    state.out_name = out_name;
    try {
        window_tool::open_conversion_files(state, channels, test.runtime);
        const auto report =
            window_tool::run_conversion(state, channels, test.runtime,
                                        window_tool::ConversionOptions{.block_transfers = false});
        channels.close_all_channels();
        for (const auto row : report.rows) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(row.size()), row.data());
        }
        return report.records_copied && report.rows.empty() && test.box.shown().empty();
    } catch (const testing::ProgramParked&) {
        // A dialog answered No: the program would end here.
    } catch (const testing::ProcessExited&) {
        // A critical box: the program would end here.
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: plyswap_byte_path_convert INPUT OUTPUT\n");
        return 2;
    }
    if (!convert(argv[1], argv[2])) {
        std::fprintf(stderr, "plyswap_byte_path_convert: %s was not converted\n", argv[1]);
        return 1;
    }
    return 0;
}
