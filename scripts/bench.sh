#!/usr/bin/env bash
# Builds the benchmarks in Release mode into build-bench/ and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYSWAP_TESTS=OFF -DPLYSWAP_WINDOW=OFF -DPLYSWAP_WERROR=ON >/dev/null
cmake --build build-bench --target plyswap_bench
exec build-bench/plyswap_bench "$@"
