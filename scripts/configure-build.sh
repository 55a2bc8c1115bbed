#!/usr/bin/env bash
# Configures build/ with every option set, so the two README commands leave
# the same configuration whichever of them ran first: the programs, the
# tests and the benchmarks, with the window, without sanitizers, and with
# warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLYSWAP_TESTS=ON -DPLYSWAP_BENCH=ON -DPLYSWAP_WINDOW=ON \
    -DPLYSWAP_SANITIZE=OFF -DPLYSWAP_FUZZ=OFF -DPLYSWAP_WERROR=ON >/dev/null
