// Conversion speed on the real file system, against a baseline in the same
// run: reading the whole file, swapping in memory and writing it back, which
// is about as fast as the conversion could ever be.
//
// Run: scripts/bench.sh   (or build/plyswap_bench after a Release build)
#include <benchmark/benchmark.h>

#include <algorithm>

#include "files/channels.h"
#include "platform/posix_file.h"
#include "support/fake_platform.h"
#include "support/ply_fixture.h"
#include "support/temp_folder.h"
#include "window_tool/conversion_run.h"

namespace plyswap::testing {
namespace {

constexpr int bench_vertices = 20000;
constexpr int bench_faces = 10000;

struct BenchFiles {
    BenchFiles() {
        mesh_bytes = encode_ply(sample_mesh(bench_vertices, bench_faces), ByteOrder::big);
        write_bytes(input(), mesh_bytes);
    }
    std::string input() const { return folder / "input.ply"; }
    std::string output() const { return folder / "output.ply"; }
    TempFolder folder;
    Bytes mesh_bytes;
};

// The conversion with the given transfers: one call per byte, or blocks.
void convert_with(benchmark::State& bench, bool block_transfers) {
    BenchFiles files;
    for (auto _ : bench) {
        TestRuntime test;
        platform::PosixFileSystem file_system;
        files::Channels channels(file_system, test.runtime);
        window_tool::ConversionState state;
        state.in_name = files.input();
        state.out_name = files.output();
        window_tool::open_conversion_files(state, channels, test.runtime);
        window_tool::ConversionOptions options;
        options.block_transfers = block_transfers;
        const auto report = window_tool::run_conversion(state, channels, test.runtime, options);
        benchmark::DoNotOptimize(report.rows.size());
    }
    bench.SetBytesProcessed(bench.iterations() *
                            static_cast<std::int64_t>(files.mesh_bytes.size()));
}
void BM_ConvertByteByByte(benchmark::State& bench) {
    convert_with(bench, false);
}
BENCHMARK(BM_ConvertByteByByte)->Unit(benchmark::kMillisecond);

void BM_ConvertInBlocks(benchmark::State& bench) {
    convert_with(bench, true);
}
BENCHMARK(BM_ConvertInBlocks)->Unit(benchmark::kMillisecond);

// Baseline: whole-file read, in-memory swap of the body's values, one
// write. It leaves the header as it is: only the speed is compared.
void BM_WholeFileSwapBaseline(benchmark::State& bench) {
    BenchFiles files;
    const std::size_t header = fixed_header(ByteOrder::big, bench_vertices, bench_faces).size();
    for (auto _ : bench) {
        Bytes bytes = read_bytes(files.input());
        std::size_t at = header;
        for (int v = 0; v < bench_vertices; ++v, at += 19) {
            for (int i = 0; i < 4; ++i) {
                std::reverse(bytes.begin() + static_cast<long>(at + 4 * i),
                             bytes.begin() + static_cast<long>(at + 4 * i + 4));
            }
        }
        while (at < bytes.size()) {
            const std::size_t count = bytes[at++];
            for (std::size_t i = 0; i < count; ++i, at += 4) {
                std::reverse(bytes.begin() + static_cast<long>(at),
                             bytes.begin() + static_cast<long>(at + 4));
            }
        }
        write_bytes(files.output(), bytes);
    }
    bench.SetBytesProcessed(bench.iterations() *
                            static_cast<std::int64_t>(files.mesh_bytes.size()));
}
BENCHMARK(BM_WholeFileSwapBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plyswap::testing

BENCHMARK_MAIN();
