#!/usr/bin/env bash
# Builds everything into build/ and runs every test; then builds the tests
# again with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs them there too; then runs each fuzz target for a
# short while (fuzz/run.sh, about a minute in all).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DPLYSWAP_SANITIZE=ON -DPLYSWAP_BENCH=OFF -DPLYSWAP_WINDOW=OFF \
    -DCMAKE_BUILD_TYPE=Debug
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

bash fuzz/run.sh 12
