// Speed of converting whole records in memory, the work the block path does
// between reading a block and writing it: the fixed vertex and face, and a
// declared vertex of doubles, floats and bytes with faces of `list uint int`.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "codec/record_conversion.h"
#include "ply/record_layout.h"

namespace plyswap::codec {
namespace {

constexpr std::size_t block_bytes = std::size_t{1} << 20;

using Properties = std::vector<ply::PropertyLayout>;

ply::PropertyLayout scalars(std::uint8_t size, std::uint32_t repeat) {
    ply::PropertyLayout property;
    property.size = size;
    property.repeat = repeat;
    return property;
}

ply::PropertyLayout list(std::uint8_t count_size, std::uint8_t size) {
    ply::PropertyLayout property;
    property.is_list = true;
    property.count_size = count_size;
    property.size = size;
    return property;
}

// A block of records with three items in every list, in big-endian order.
std::vector<std::uint8_t> block_of(const Properties& properties) {
    std::vector<std::uint8_t> block;
    while (block.size() < block_bytes) {
        for (const ply::PropertyLayout& property : properties) {
            if (!property.is_list) {
                block.insert(block.end(), std::size_t{property.size} * property.repeat, 0x41);
                continue;
            }
            block.insert(block.end(), property.count_size - 1u, 0);
            block.push_back(3);
            block.insert(block.end(), std::size_t{3} * property.size, 0x42);
        }
    }
    block.resize(block_bytes);
    return block;
}

void convert_block(benchmark::State& bench, const Properties& properties) {
    const std::vector<std::uint8_t> input = block_of(properties);
    std::vector<std::uint8_t> output(input.size());
    for (auto _ : bench) {
        const ConvertedRecords converted =
            convert_records(properties, input, output.data(), INT64_MAX, true);
        benchmark::DoNotOptimize(converted.bytes);
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(input.size()));
}

void BM_FixedVertices(benchmark::State& bench) {
    convert_block(bench, {scalars(4, 4), scalars(1, 3)});
}
BENCHMARK(BM_FixedVertices);

void BM_FixedFaces(benchmark::State& bench) {
    convert_block(bench, {list(1, 4)});
}
BENCHMARK(BM_FixedFaces);

void BM_DeclaredVertices(benchmark::State& bench) {
    convert_block(bench, {scalars(8, 3), scalars(4, 3), scalars(1, 3)});
}
BENCHMARK(BM_DeclaredVertices);

void BM_DeclaredFaces(benchmark::State& bench) {
    convert_block(bench, {list(4, 4)});
}
BENCHMARK(BM_DeclaredFaces);

}  // namespace
}  // namespace plyswap::codec
